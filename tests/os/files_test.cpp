/*
 * Tests the file helpers on a fresh TTempFolder per test. They cover presence checks that strip
 * quotes and spaces, and case-blind mask matching. They also cover FindFiles listing and sorting,
 * folder creation, byte reads and writes, and replacement through a ".tmp" file beside the target.
 * ErrorOf turns a raised EklError into its message, so failures are checked as strings. Those
 * strings start with "Cannot open file" or "Cannot create file" or "Cannot create folder", then
 * the quoted path and the system text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "klCommon.h"
#include "klFileMask.h"
#include "klFiles.h"
#include "klSystemError.h"
#include "shared/klTempFolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using TNames = std::vector<std::string>;

// Byte-for-byte conversions that keep zero and high bytes, so contents compare exactly as strings.
std::string Bytes(const std::vector<uint8_t>& Data) { return std::string(Data.begin(), Data.end()); }
std::vector<uint8_t> Data(const std::string& Text) { return std::vector<uint8_t>(Text.begin(), Text.end()); }

// The message of the EklError that Action raises ("" when it raises none).
template <typename TAction>
std::string ErrorOf(TAction Action) {
  // Only EklError is caught; any other exception leaves the test and fails it.
  try {
    Action();
  } catch (const EklError& Error) {
    return Error.what();
  }
  return "";
}

// A hidden preset: a dot-file on Linux, the hidden attribute on Windows.
std::string PutHidden(const TTempFolder& Folder, const std::string& Name) {
#ifdef _WIN32
  // On Windows the name stays as given and the hidden attribute is set after the file is written.
  const std::string Path = Folder.Put(Name, "h");
  SetFileAttributesW(PathOf(Path).c_str(), FILE_ATTRIBUTE_HIDDEN);
  return Name;
#else
  Folder.Put("." + Name, "h");
  return "." + Name;
#endif
}

// Quotes and surrounding spaces or tabs are stripped before the lookup, and a folder never counts
// as a file.
TEST(FilesTest, FileIsPresentNamesOnlyExistingFiles) {
  TTempFolder Folder;
  const std::string File = Folder.Put("Pad.kelvanep", "x");
  const std::string FolderPath = Folder.Path() + "Sub";
  std::filesystem::create_directory(PathOf(FolderPath));
  const struct {
    std::string Path;
    bool Present;
  } Cases[] = {
      {File, true},
      {"\"" + File + "\"", true},
      {"\"  " + File + " \"", true},
      {" " + File + "\t", true},
      {FolderPath, false},
      {"\"" + FolderPath + "\"", false},
      {Folder.File("Missing.kelvanep"), false},
      {"", false},
      {"\"\"", false},
#ifdef _WIN32
      {"B:\\Nothing\\Here.kelvanep", false},  // a drive with no volume: no dialog, just false
#endif
  };
  for (const auto& Case : Cases) EXPECT_EQ(FileIsPresent(Case.Path), Case.Present) << Case.Path;
}

TEST(FilesTest, FolderIsPresentNamesOnlyFolders) {
  TTempFolder Folder;
  const std::string File = Folder.Put("a.txt", "x");
  EXPECT_TRUE(FolderIsPresent(Folder.Path()));
  EXPECT_TRUE(FolderIsPresent(Folder.File("")));
  EXPECT_FALSE(FolderIsPresent(File));
  EXPECT_FALSE(FolderIsPresent(Folder.File("none")));
  EXPECT_FALSE(FolderIsPresent(""));
}

// Matching ignores case, including non-ASCII letters. "?" takes exactly one character and "*" any
// run. A name without a dot still matches a mask ending in ".*".
TEST(FilesTest, MaskMatching) {
  const struct {
    const char* Mask;
    const char* Name;
    bool Matches;
  } Cases[] = {
      {"*.kelvanep", "Pad.kelvanep", true},
      {"*.kelvanep", "A.KELVANEP", true},
      {"*.KELVANEP", "a.kelvanep", true},
      {"*.kelvanep", "Pad.kelvanep.bak", false},
      {"*.kelvanep", "kelvanep", false},
      {"?.txt", "c.txt", true},
      {"?.txt", "cc.txt", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*", "anything", true},
      {"*.*", "noextension", true},
      {"x.*", "x", true},
      {"x.*", "xy", false},
      {"\xC3\xA4*", "\xC3\x84rger.txt", true},  // ä* matches Ärger
      {"exact", "Exact", true},
      {"exact", "exact2", false},
  };
  for (const auto& Case : Cases) EXPECT_EQ(MaskMatches(Case.Mask, Case.Name), Case.Matches) << Case.Mask << " " << Case.Name;
}

TEST(FilesTest, SplitMasksTrimsAndDropsEmptyParts) {
  // Masks are split on semicolons, and empty parts, including a trailing one, are dropped.
  EXPECT_EQ(SplitMasks(" *.a ;; *.b ;"), (TNames{"*.a", "*.b"}));
  EXPECT_EQ(SplitMasks(""), TNames{});
}

class FindFilesTest : public testing::Test {
protected:
  TTempFolder Folder;
  std::string Hidden;

  void SetUp() override {
    // The fixture holds decoys that must not be listed: a ".bak" file, a folder named like a
    // preset, and a hidden file.
    for (const char* Name : {"b.kelvanep", "A.kelvanep", "c.txt", "C.KELVANEP", "d.kelvanep.bak"}) Folder.Put(Name, "x");
    std::filesystem::create_directory(PathOf(Folder.File("Folder.kelvanep")));
    Hidden = PutHidden(Folder, "hidden.kelvanep");
  }
};

TEST_F(FindFilesTest, ListsMatchingFilesSortedWithoutCase) {
  const struct {
    std::string Masks;
    int Attr;
    TNames Expected;
  } Cases[] = {
      {"*.kelvanep", 0, {"A.kelvanep", "b.kelvanep", "C.KELVANEP"}},
      {"*.KELVANEP", 0, {"A.kelvanep", "b.kelvanep", "C.KELVANEP"}},
      {" *.txt ; *.kelvanep ", 0, {"A.kelvanep", "b.kelvanep", "C.KELVANEP", "c.txt"}},
      {"?.txt", 0, {"c.txt"}},
      {"z*", 0, {}},
      {"", 0, {}},
  };
  for (const auto& Case : Cases) {
    TNames List;
    FindFiles(Folder.Path() + Case.Masks, Case.Attr, List);
    EXPECT_EQ(List, Case.Expected) << Case.Masks;
  }
}

TEST_F(FindFilesTest, HiddenFilesOnlyWhenAsked) {
  TNames List;
  // True means the folder was searched, even when nothing in it matched.
  EXPECT_TRUE(FindFiles(Folder.Path() + "*hidden*", 0, List));
  EXPECT_TRUE(List.empty());
  FindFiles(Folder.Path() + "*hidden*", faHidden, List);
  EXPECT_EQ(List, TNames{Hidden});
}

// Names already in the list are kept and sorted together with the new ones.
TEST_F(FindFilesTest, AppendsToTheListAndSortsItWhole) {
  TNames List{"zeta", "Beta"};
  FindFiles(Folder.Path() + "*.txt", 0, List);
  EXPECT_EQ(List, (TNames{"Beta", "c.txt", "zeta"}));
}

TEST_F(FindFilesTest, MissingFolderGivesFalseAndNoNames) {
  TNames List;
  // A missing folder gives false rather than raising, and the list stays untouched.
  EXPECT_FALSE(FindFiles(Folder.File("Missing") + kPathDelim + "*.kelvanep", 0, List));
  EXPECT_TRUE(List.empty());
}

TEST(FilesTest, ForceDirectoriesCreatesEveryMissingParent) {
  TTempFolder Folder;
  const std::string Deep = Folder.Path() + "Kelvane" + kPathDelim + "Harmolo" + kPathDelim + "Presets" + kPathDelim;
  // A trailing separator is accepted, and a second call on an existing tree does nothing.
  ForceDirectories(Deep);
  EXPECT_TRUE(FolderIsPresent(Deep));
  ForceDirectories(Deep);  // already there
  ForceDirectories(Folder.Path() + "Plain");
  EXPECT_TRUE(FolderIsPresent(Folder.Path() + "Plain"));
}

TEST(FilesTest, ForceDirectoriesRaisesWhenAFileIsInTheWay) {
  TTempFolder Folder;
  const std::string File = Folder.Put("Blocker", "x");
  const std::string Message = ErrorOf([&] { ForceDirectories(File + kPathDelim + "Sub"); });
  EXPECT_EQ(Message.rfind("Cannot create folder \"", 0), 0u) << Message;
  // An empty path raises too, with empty quotes where the path would be.
  EXPECT_EQ(ErrorOf([] { ForceDirectories(""); }).rfind("Cannot create folder \"\". ", 0), 0u);
}

TEST(FilesTest, WriteAndReadBytes) {
  TTempFolder Folder;
  const std::string Path = Folder.File("state.kelvanep");
  // The cases cover a zero byte, a high byte and line ends, then an empty file, a 70000-byte file,
  // and finally a short write.
  for (const std::string& Text : {std::string("mest\0\x01\xFF\r\n", 10), std::string(), std::string(70000, 'q'), std::string("ab")}) {
    WriteFileBytes(Path, Data(Text));  // the last, shorter write truncates
    EXPECT_EQ(Folder.Contents("state.kelvanep"), Text);
    EXPECT_EQ(Bytes(ReadFileBytes(Path)), Text);
  }
}

TEST(FilesTest, WriteFileReplacingKeepsTheOldFileWhenTheWriteFails) {
  TTempFolder Folder;
  const std::string Path = Folder.Put("state.kelvanep", "old");
  WriteFileReplacing(Path, Data("new"));
  EXPECT_EQ(Folder.Contents("state.kelvanep"), "new");
  EXPECT_FALSE(FileIsPresent(Path + ".tmp"));
  // A folder where the temporary file must go: the write fails, the old file stays.
  ForceDirectories(Path + ".tmp");
  EXPECT_EQ(ErrorOf([&] { WriteFileReplacing(Path, Data("lost")); }).rfind("Cannot create file \"", 0), 0u);
  EXPECT_EQ(Folder.Contents("state.kelvanep"), "new");
}

TEST(FilesTest, FileErrorsCarryPathAndSystemText) {
  TTempFolder Folder;
  const std::string Missing = Folder.File("none.kelvanep");
  // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(Missing); }), "Cannot open file \"" + Missing + "\". " + SystemErrorText(2));
  const std::string NoFolder = Folder.File("NoFolder") + kPathDelim + "x.kelvanep";
  const std::string Message = ErrorOf([&] { WriteFileBytes(NoFolder, Data("x")); });
  const std::string Head = "Cannot create file \"" + NoFolder + "\". ";
  ASSERT_EQ(Message.rfind(Head, 0), 0u) << Message;
  EXPECT_GT(Message.size(), Head.size());
  // The appended system text carries no final stop.
  EXPECT_NE(Message.back(), '.');
  // Reading a folder fails at the open step.
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(Folder.Path()); }).rfind("Cannot open file \"", 0), 0u);
}

TEST(FilesTest, SystemErrorTextHasNoTrailingStop) {
  const std::string Text = SystemErrorText(2);
  ASSERT_FALSE(Text.empty());
  EXPECT_NE(Text.back(), '.');
  EXPECT_GT(static_cast<unsigned char>(Text.back()), ' ');
}

#ifndef _WIN32
// Kernel attribute files claim a page and deliver a line: a read that ends early.
TEST(FilesTest, ShortReadIsAStreamReadError) {
  const std::string Path = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!FileIsPresent(Path)) GTEST_SKIP() << "no " << Path;
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(Path); }), "Stream read error");
}
#endif

TEST(FilesTest, DeleteFileAt) {
  TTempFolder Folder;
  const std::string Path = Folder.Put("gone.kelvanep", "x");
  EXPECT_TRUE(DeleteFileAt(Path));
  EXPECT_FALSE(FileIsPresent(Path));
  // Deleting a file that is already gone gives false instead of raising.
  EXPECT_FALSE(DeleteFileAt(Path));
}

TEST(FilesTest, LibraryFileAndDate) {
  // LibraryFilePath names the loaded library, and LibraryDateText is its date written out in long
  // form.
  EXPECT_TRUE(FileIsPresent(LibraryFilePath())) << LibraryFilePath();
  const std::string Date = LibraryDateText();
  EXPECT_FALSE(Date.empty());
#ifndef _WIN32
  const std::regex LongDate(
      "(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day, [1-9][0-9]? "
      "(January|February|March|April|May|June|July|August|September|October|November|December) [0-9]{4}");
  EXPECT_TRUE(std::regex_match(Date, LongDate)) << Date;
#endif
}

TEST(FilesTest, AnsiConversions) {
  // Plain ASCII passes through unchanged both ways.
  EXPECT_EQ(AnsiToUtf8("Pad 1"), "Pad 1");
  EXPECT_EQ(Utf8ToAnsi("Pad 1"), "Pad 1");
#ifdef _WIN32
  // The byte cases below assume the 1252 code page on Windows, so other code pages skip them.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
#endif
  EXPECT_EQ(AnsiToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
#ifndef _WIN32
  EXPECT_EQ(Utf8ToAnsi("\xE2\x88\x92"), "?");  // U+2212 has no Windows-1252 form
#endif
}

}  // namespace
