/*
 * Tests TIniFile, which reads and writes integer and string values under named sections of a file
 * on disk, and TIniText, which parses and edits the same text in memory. The file tests pin the
 * exact bytes written, including CRLF line ends, one header per section and keys in the order they
 * were added. They also cover how missing or malformed values fall back to the caller's default,
 * names that differ only in case, the message of a failed write, and code-page handling. The text
 * tests check lookup and single-line edits on hand-built input with mixed line ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "klCommon.h"
#include "klFiles.h"
#include "klIniFile.h"
#include "klIniText.h"
#include "shared/klTempFolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(IniFileTest, NewSettingsFileHasExactlyTheWindowsBytes) {
  TTempFolder Folder;
  TIniFile Ini(Folder.File("Settings.ini"));
  // The second write adds its key to the existing [Config] section instead of adding another
  // header, as the exact byte comparison below shows.
  Ini.WriteInteger("Config", "Style", 0);
  Ini.WriteInteger("Config", "LowestOctave", -2);
  EXPECT_EQ(Folder.Contents("Settings.ini"), "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\n");
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", 7), 0);
  EXPECT_EQ(Ini.ReadInteger("Config", "LowestOctave", 7), -2);
}

TEST(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  TTempFolder Folder;
  TIniFile Missing(Folder.File("none.ini"));
  // Reading from an absent file gives the default and, as the check below shows, does not create
  // the file.
  EXPECT_EQ(Missing.ReadInteger("Config", "Style", 3), 3);
  EXPECT_EQ(Missing.ReadString("Config", "Style", "dflt"), "dflt");
  EXPECT_FALSE(FileIsPresent(Folder.File("none.ini")));
  TIniFile Ini(Folder.Put("Settings.ini", "[Other]\r\nStyle=1\r\n[Config]\r\nX=1\r\n"));
  // Style exists only under [Other], and [Config] holds only X, so the key counts as missing and
  // the default -2 comes back; a section that is not there at all behaves the same.
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", -2), -2);
  EXPECT_EQ(Ini.ReadInteger("Nowhere", "Style", 4), 4);
}

// Only decimal text that fits in int32 is accepted, after trimming spaces and one pair of outer
// double quotes, with at most one leading sign; anything else gives the default 42, e.g.
// "99999999999" overflows and "12abc" has trailing text.
TEST(IniFileTest, TextThatIsNotADecimalIntegerCountsAsMissing) {
  const struct {
    const char* Stored;
    int32_t Expected;
  } Cases[] = {
      {"9", 9},       {"-5", -5},   {"+3", 3},          {"  7  ", 7},       {"2147483647", 2147483647},
      {"abc", 42},    {"", 42},     {"1.5", 42},        {"0x10", 42},       {"99999999999", 42},
      {"12abc", 42},  {"- 1", 42},  {"+-1", 42},        {"\"4\"", 4},
  };
  TTempFolder Folder;
  for (const auto& Case : Cases) {
    // Each case writes the file with that case's value and opens a fresh TIniFile over it.
    TIniFile Ini(Folder.Put("Settings.ini", std::string("[Config]\r\nStyle=") + Case.Stored + "\r\n"));
    EXPECT_EQ(Ini.ReadInteger("Config", "Style", 42), Case.Expected) << Case.Stored;
  }
}

TEST(IniFileTest, NamesCompareWithoutCase) {
  TTempFolder Folder;
  // The section and key differ in case from the names read below, and the spaces around the key
  // and value are ignored.
  TIniFile Ini(Folder.Put("Settings.ini", "[config]\r\nSTYLE = 3 \r\n"));
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", 0), 3);
  Ini.WriteInteger("CONFIG", "style", 4);
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", 0), 4);
  const std::string Text = Folder.Contents("Settings.ini");
  // The write reused the lower-case [config] header; the check works because std::string::find
  // compares case-sensitively.
  EXPECT_EQ(Text.find("[Config]"), std::string::npos) << Text;  // no second section
}

TEST(IniFileTest, UpdatesKeepOtherSectionsKeysAndOrder) {
  TTempFolder Folder;
  TIniFile Ini(Folder.Put("Settings.ini", "[Other]\r\nA=1\r\n[Config]\r\nStyle=1\r\nX=y\r\n[Last]\r\nB=2\r\n"));
  Ini.WriteInteger("Config", "Style", 4);
  Ini.WriteInteger("Config", "LowestOctave", -1);
  Ini.WriteString("New", "K", "v");
  EXPECT_EQ(Ini.ReadString("Other", "A", ""), "1");
  EXPECT_EQ(Ini.ReadString("Config", "X", ""), "y");
  EXPECT_EQ(Ini.ReadString("Last", "B", ""), "2");
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", 0), 4);
  EXPECT_EQ(Ini.ReadInteger("Config", "LowestOctave", 0), -1);
  const std::string Text = Folder.Contents("Settings.ini");
  // The file's text shows that updates stay in place: the new Config key goes at the end of its
  // own section, before [Last], and the new section goes after every existing one.
  EXPECT_LT(Text.find("[Other]"), Text.find("[Config]"));
  EXPECT_LT(Text.find("[Config]"), Text.find("LowestOctave=-1"));
  EXPECT_LT(Text.find("LowestOctave=-1"), Text.find("[Last]"));
  EXPECT_LT(Text.find("[Last]"), Text.find("[New]"));
}

TEST(IniFileTest, WriteFailureRaisesWithThePath) {
  TTempFolder Folder;
  // The path's parent folder is never created, so the write has to fail.
  const std::string Path = Folder.File("NoFolder") + kPathDelim + "Settings.ini";
  TIniFile Ini(Path);
  try {
    Ini.WriteInteger("Config", "Style", 1);
    FAIL() << "no error";
  } catch (const EklError& Error) {
    const std::string Head = "Unable to write to \"" + Path + "\". ";
    // rfind at position 0 matches only at the start, so this checks that the message begins with
    // the quoted path; the size check then requires some reason text after it.
    EXPECT_EQ(std::string(Error.what()).rfind(Head, 0), 0u) << Error.what();
    EXPECT_GT(std::string(Error.what()).size(), Head.size());
  }
}

TEST(IniFileTest, TextIsStoredInTheEightBitCodePage) {
#ifdef _WIN32
  // The expected bytes assume one particular ANSI code page, so Windows setups with another one
  // skip; elsewhere the test always runs.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
#endif
  TTempFolder Folder;
  TIniFile Ini(Folder.File("Settings.ini"));
  Ini.WriteString("Config", "Name", "Caf\xC3\xA9 \xE2\x82\xAC");
  // The UTF-8 text is stored as single-byte code-page characters, one byte per character, and
  // reads back as the same UTF-8.
  EXPECT_EQ(Folder.Contents("Settings.ini"), "[Config]\r\nName=Caf\xE9 \x80\r\n");
  EXPECT_EQ(Ini.ReadString("Config", "Name", ""), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(IniFileTest, FileWithUtf8SignatureIsReadAsUtf8) {
  TTempFolder Folder;
  // The three leading bytes are the UTF-8 signature, so the value is returned as UTF-8 without
  // code-page conversion.
  TIniFile Ini(Folder.Put("Settings.ini", "\xEF\xBB\xBF[Config]\r\nName=\xC3\xA9\r\n"));
  EXPECT_EQ(Ini.ReadString("Config", "Name", ""), "\xC3\xA9");
}

#ifndef _WIN32
TEST(IniFileTest, RewriteLeavesNoTemporaryFilesAndKeepsUtf8Signature) {
  TTempFolder Folder;
  // After the rewrite the signature and the UTF-8 text are unchanged, and Settings.ini is the only
  // entry left in the folder.
  TIniFile Ini(Folder.Put("Settings.ini", "\xEF\xBB\xBF[Config]\r\nName=\xC3\xA9\r\n"));
  Ini.WriteInteger("Config", "Style", 2);
  EXPECT_EQ(Folder.Contents("Settings.ini"), "\xEF\xBB\xBF[Config]\r\nName=\xC3\xA9\r\nStyle=2\r\n");
  int Entries = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(PathOf(Folder.Path()))) ++Entries;
  EXPECT_EQ(Entries, 1);
}
#endif

TEST(IniTextTest, FindsValuesTheWayWindowsReadsThem) {
  // The text mixes LF, CRLF and lone CR line ends and contains a key before any section, a line
  // without '=', a padded section name and a repeated [A].
  const TIniText Ini("top=0\n[A]\r\n  k  =  \"quoted v\"  \rj='x\nnoeq\n[ B ]\nk=b\n[A]\nk=second\nlast=1");
  const struct {
    const char* Section;
    const char* Key;
    bool Found;
    const char* Value;
  } Cases[] = {
      {"A", "k", true, "quoted v"}, {"a", "J", true, "'x"},   {"A", "noeq", false, ""},
      {"B", "k", true, "b"},        {"A", "last", false, ""}, {"C", "k", false, ""},
  };
  // Double quotes around a value are stripped but a single quote is kept ("'x"), "[ B ]" matches B
  // after trimming, the first [A] is the one searched so keys under the second (such as last) are
  // not found, and a line without '=' is no key.
  for (const auto& Case : Cases) {
    std::string Value;
    EXPECT_EQ(Ini.Find(Case.Section, Case.Key, Value), Case.Found) << Case.Section << " " << Case.Key;
    if (Case.Found) {
      EXPECT_EQ(Value, Case.Value);
    }
  }
}

TEST(IniTextTest, SetEditsOneLineAndKeepsTheRest) {
  const struct {
    const char* Before;
    const char* Section;
    const char* Key;
    const char* Value;
    const char* After;
  } Cases[] = {
      {"", "Config", "Style", "0", "[Config]\r\nStyle=0\r\n"},
      {"[Config]\r\nStyle=0\r\n", "Config", "LowestOctave", "-2", "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\n"},
      {"; note\n[A]\nK = 1\n\n[B]\nz=1", "a", "k", "2", "; note\r\n[A]\r\nK=2\r\n\r\n[B]\r\nz=1\r\n"},
      {"[A]\nk=1\n\n\n[B]\nq=1\n", "A", "m", "2", "[A]\r\nk=1\r\nm=2\r\n\r\n\r\n[B]\r\nq=1\r\n"},
      {"[A]\nk=1", "C", "n", "2", "[A]\r\nk=1\r\n[C]\r\nn=2\r\n"},
      {"[A]\n", "A", "k", "", "[A]\r\nk=\r\n"},
  };
  // Set turns every line end into CRLF and ends the text with one. It replaces a key's line in
  // place, keeping the stored key's spelling and dropping the spaces around '='. A new key goes
  // after the section's last key line but before any blank lines that follow it, and a missing
  // section is appended at the end.
  for (const auto& Case : Cases) {
    TIniText Ini(Case.Before);
    Ini.Set(Case.Section, Case.Key, Case.Value);
    EXPECT_EQ(Ini.Text(), Case.After) << Case.Before;
  }
}

}  // namespace
