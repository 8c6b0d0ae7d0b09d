// The command line of harmolo-render and its chord naming, which need no plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klChordSummary.h"
#include "klPluginInfo.h"
#include "klRenderOptions.h"

// Options are given both as separate words and with '='. Repeated --param values accumulate in
// order, and "--param=Transpose=-12" splits only at the first '='.
TEST(RenderOptions, ReadsEveryOptionInBothSpellings) {
  const TRenderOptions O = ParseRenderOptions({"--plugin", "lib.so", "--rate=48000", "--block", "64", "--param",
                                               "Note2 Start=10", "--param=Transpose=-12", "--slot", "minor",
                                               "--preset", "p.kelvanep", "--save-state=s.kelvanep", "in.mid",
                                               "out.mid"});
  EXPECT_EQ(O.LibraryPath, "lib.so");
  EXPECT_EQ(O.SampleRate, 48000);
  EXPECT_EQ(O.BlockSize, 64);
  EXPECT_EQ(O.Params, (std::vector<std::string>{"Note2 Start=10", "Transpose=-12"}));
  // The lower-case name "minor" resolves to slot 2.
  EXPECT_EQ(O.Slot, 2);
  EXPECT_EQ(O.PresetPath, "p.kelvanep");
  EXPECT_EQ(O.SaveStatePath, "s.kelvanep");
  EXPECT_EQ(O.Input, "in.mid");
  EXPECT_EQ(O.Output, "out.mid");
}

// With only the two file names, rate is 44100, block 512, slot -1 and the library path empty.
TEST(RenderOptions, DefaultsAndTheFormsWithoutFiles) {
  const TRenderOptions O = ParseRenderOptions({"a.mid", "b.mid"});
  EXPECT_EQ(O.SampleRate, 44100);
  EXPECT_EQ(O.BlockSize, 512);
  EXPECT_EQ(O.Slot, -1);
  EXPECT_TRUE(O.LibraryPath.empty());
  EXPECT_TRUE(ParseRenderOptions({"--info"}).Info);
  EXPECT_TRUE(ParseRenderOptions({"--help"}).Help);
  // After "--", words starting with dashes are taken as file names, so "--out.mid" becomes the
  // output.
  EXPECT_EQ(ParseRenderOptions({"--", "-in.mid", "--out.mid"}).Output, "--out.mid");
}

TEST(RenderOptions, SlotsByNumberOrDefaultName) {
  const struct {
    const char* Text;
    int Slot;
  } Rows[] = {{"0", 0}, {"11", 11}, {"Major", 0}, {"sus 4", 3}, {"DOMINANT 7", 7}, {"No Chord", 11}};
  for (const auto& Row : Rows) EXPECT_EQ(ParseSlot(Row.Text), Row.Slot) << Row.Text;
}

TEST(RenderOptions, RejectsWhatItCannotUnderstand) {
  // Each row must raise EUsageError. The rows cover: no files, one file, three files, an unknown
  // option, an option missing its value, a non-integer or too-low rate, block 0 or 70000, slot 12
  // or -1, the misspelt name "Mayor", --param without '=', and a value given to --info.
  const std::vector<std::vector<std::string>> Rows = {
      {},
      {"in.mid"},
      {"a", "b", "c"},
      {"--bogus", "a", "b"},
      {"a", "b", "--rate"},
      {"--rate", "44.1k", "a", "b"},
      {"--rate", "999", "a", "b"},
      {"--block", "0", "a", "b"},
      {"--block", "70000", "a", "b"},
      {"--slot", "12", "a", "b"},
      {"--slot", "-1", "a", "b"},
      {"--slot", "Mayor", "a", "b"},
      {"--param", "Note2 Start", "a", "b"},
      {"--info=yes"},
  };
  for (const auto& Args : Rows) {
    std::string Line;
    // The arguments joined with spaces, printed when a row fails.
    for (const std::string& A : Args) Line += A + " ";
    EXPECT_THROW(ParseRenderOptions(Args), EUsageError) << Line;
  }
}

TEST(RenderSummary, NamesNotesWithC4AsMiddleC) {
  const struct {
    int Note;
    const char* Name;
  } Rows[] = {{60, "C4"}, {61, "C#4"}, {0, "C-1"}, {11, "B-1"}, {69, "A4"}, {127, "G9"}, {128, "?"}, {-1, "?"}};
  for (const auto& Row : Rows) EXPECT_EQ(NoteName(Row.Note), Row.Name) << Row.Note;
}

TEST(RenderSummary, NamesChordsFromTheDictionary) {
  const struct {
    std::vector<int> Notes;
    const char* Name;
  } Rows[] = {
      {{60, 64, 67}, "Major"},
      {{67, 60, 64}, "Major"},           // in any order
      {{72, 76, 79}, "Major"},           // transposed
      {{62, 65, 69}, "Minor"},
      {{60, 67}, "Fifth"},
      {{60, 64, 67, 71, 74, 77, 81}, "Major 13"},
      {{60, 63, 66, 70}, "Half Diminished 7 (m7b5)"},
      {{60}, "single note"},
      {{60, 61}, "custom"},
      {{60, 60, 67}, "custom"},
  };
  // Names depend only on the set of notes: order and transposition don't change them. One note
  // gets its own label, and a set not in the dictionary, or one with a doubled key, is "custom".
  for (const auto& Row : Rows) EXPECT_EQ(ChordName(Row.Notes), Row.Name) << Row.Name;
}

TEST(RenderSummary, GroupsNoteOnsByTheIncomingKeyOfTheirBlock) {
  // Key 60 in block 0 with a note delayed to block 3; key 86 (a switch key) sends nothing; key 62
  // in block 5 drops what 60 still had waiting.
  const std::vector<TRenderedEvent> In = {
      {0, 0, 0, 0x90, 60, 100}, {1, 600, 5, 0x90, 86, 100}, {5, 2600, 30, 0x90, 62, 90}, {6, 3000, 40, 0x80, 62, 0}};
  const std::vector<TRenderedEvent> Out = {{0, 0, 0, 0xB0, 7, 1},     {0, 0, 0, 0x90, 60, 100},
                                           {0, 10, 0, 0x90, 64, 100}, {3, 1600, 15, 0x90, 67, 100},
                                           {5, 2600, 30, 0x80, 60, 0}, {5, 2600, 30, 0x90, 62, 90},
                                           {5, 2600, 30, 0x90, 65, 90}, {5, 2600, 30, 0x90, 69, 0}};
  // Output note-ons are grouped under the incoming key of the block they belong to (first field).
  // Block 0's 60 and 64 and the delayed 67 from block 3 all belong to key 60. Key 86 in block 1
  // produces nothing, so it forms no chord. The controller, block 5's note-off of 60 and the
  // velocity-0 note-on of 69 are left out.
  const TChordSummary S(In, Out);
  ASSERT_EQ(S.Chords().size(), 2u);
  EXPECT_EQ(S.Chords()[0].Key, 60);
  EXPECT_EQ(S.Chords()[0].Notes, (std::vector<int>{60, 64, 67}));
  EXPECT_EQ(S.Chords()[0].Name, "Major");
  EXPECT_EQ(S.Chords()[1].Key, 62);
  EXPECT_EQ(S.Chords()[1].Tick, 30);
  EXPECT_EQ(S.Chords()[1].Notes, (std::vector<int>{62, 65}));  // a note-on of velocity 0 sounds nothing
  const std::string Text = S.Text();
  // These counts are raw totals of every event, the controller and note-offs included.
  EXPECT_NE(Text.find("Events in: 4, out: 8"), std::string::npos) << Text;
  EXPECT_NE(Text.find("C4    Major"), std::string::npos) << Text;
  EXPECT_NE(Text.find("C4 E4 G4"), std::string::npos) << Text;
  EXPECT_NE(Text.find("D4 F4"), std::string::npos) << Text;
}

TEST(RenderSummary, UniqueIdsAsFourCharacters) {
  // Bytes are read high byte first, so 0x6B6C3035 becomes "kl05"; a zero byte prints as '?'.
  EXPECT_EQ(UniqueIdText(0x6B6C3035), "kl05");
  EXPECT_EQ(UniqueIdText(0x00414243), "?ABC");
}
