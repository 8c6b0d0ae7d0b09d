/*
 * Tests a TChordSwitches in which Items returns writable slots and Current returns the selected
 * slot itself, and a TChordSwitch that holds its own TReadEpoch and publishes its note list as
 * replaceable versions. Defaults, Reset, index clamping and the notes text parser are checked
 * first. Then the slot's versions are checked: a list read inside the epoch survives a replacement
 * until the reader leaves, and a reader never sees a torn list while a writer republishes.
 */
#include "klChordSwitches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct TSlotDefault { const char* Name; const char* Notes; };
const TSlotDefault kDefaults[12] = {
    {"Major", "0,4,7"},         {"Sus 2", "0,2,7"},      {"Minor", "0,3,7"},
    {"Sus 4", "0,5,7"},         {"Major 7", "0,4,7,11"}, {"Minor 7", "0,3,7,10"},
    {"Major 6", "0,4,7,9"},     {"Dominant 7", "0,4,7,10"}, {"Major 9", "0,4,7,11,14"},
    {"Add 9", "0,4,7,14"},      {"Minor 9", "0,3,7,10,14"}, {"No Chord", ""},
};

// Current is compared by address, so it must be the stored slot 0 and not a copy of it.
void ExpectDefaults(const TChordSwitches& Slots) {
  ASSERT_EQ(Slots.Count(), 12);
  for (int I = 0; I < 12; ++I) {
    EXPECT_EQ(Slots.Items(I).Name, kDefaults[I].Name) << I;
    EXPECT_EQ(Slots.Items(I).GetNotesText(), kDefaults[I].Notes) << I;
  }
  EXPECT_EQ(Slots.LastNote(), -1);
  EXPECT_EQ(Slots.SelectedIndex(), 0);
  EXPECT_EQ(Slots.OctaveSwitch(), 7);
  EXPECT_EQ(&Slots.Current(), &Slots.Items(0));
}

TklIntList ListOf(std::initializer_list<int32_t> Values) {
  TklIntList L;
  for (int32_t V : Values) L.Add(V);
  return L;
}

TEST(ChordSwitches, NewCollectionHoldsTheDefaults) {
  TChordSwitches Slots;
  ExpectDefaults(Slots);
}

TEST(ChordSwitches, ResetRestoresEverythingAfterEdits) {
  TChordSwitches Slots;
  for (int I = 0; I < 12; ++I) {
    // Items gives writable access here, so the slots are edited in place before Reset.
    Slots.Items(I).Name = "Edited";
    Slots.Items(I).SetNotesText("-12");
  }
  Slots.SetLastNote(60);
  Slots.SetSelectedIndex(5);
  Slots.SetOctaveSwitch(3);
  Slots.Reset();
  ExpectDefaults(Slots);
}

TEST(ChordSwitches, SelectedIndexStaysInsideTheSlots) {
  struct Case { int32_t Stored, Kept; };
  const Case Cases[] = {{3, 3}, {11, 11}, {12, 11}, {-1, 0}, {std::numeric_limits<int32_t>::min(), 0}};
  TChordSwitches Slots;
  for (const Case& C : Cases) {
    Slots.SetSelectedIndex(C.Stored);
    EXPECT_EQ(Slots.SelectedIndex(), C.Kept) << C.Stored;
    // The selected slot is the very item at the clamped index.
    EXPECT_EQ(&Slots.Current(), &Slots.Items(C.Kept));
  }
}

TEST(ChordSwitch, SetNotesTextReadsWhatItCanAndDropsTheRest) {
  struct Case { const char* Text; const char* Notes; };
  // The cases cover the separators, signs and leading zeros, values outside -127..127, quoted
  // fields and tokens that are not plain integers, each of which is dropped alone while the rest
  // are kept.
  const Case Cases[] = {
      {"0 4 7", "0,4,7"},
      {"0,4,7", "0,4,7"},
      {"0, 4, 7", "0,4,7"},
      {"-12,0,7", "-12,0,7"},
      {"0,4,200", "0,4"},
      {"abc", ""},
      {"", ""},
      {"0,0,7", "0,0,7"},
      {"-127,127,128,-128", "-127,127"},
      {"\t0,4\r\n", "0,4"},
      {" 0 ", "0"},  // the blanks become empty fields, which are dropped
      {"0,,7,", "0,7"},
      {"+5,007,-0", "5,7,0"},
      {"\"5\",\"-3\"", "5,-3"},
      {"\"1,2\",3", "3"},
      {"4x,x4,--4,+,-,1e2,0x10,4.0", ""},
      {"99999999999999999999999,4,-99999999999999999999999", "4"},
  };
  for (const Case& C : Cases) {
    TChordSwitch Slot;
    Slot.Name = "Kept";
    Slot.SetNotesText("1,2,3");
    Slot.SetNotesText(C.Text);
    EXPECT_EQ(Slot.GetNotesText(), C.Notes) << C.Text;
    EXPECT_EQ(Slot.Name, "Kept");
  }
}

TEST(ChordSwitch, NotesTextRoundTrips) {
  TChordSwitch Slot;
  Slot.SetNotes(ListOf({-12, 0, 7}));
  std::string Text = Slot.GetNotesText();
  EXPECT_EQ(Text, "-12,0,7");
  Slot.SetNotesText(Text);
  EXPECT_EQ(Slot.Notes(), ListOf({-12, 0, 7}));
}

TEST(ChordSwitch, AssignAndClear) {
  TChordSwitch Source, Target;
  Source.Name = "Power";
  Source.SetNotes(ListOf({0, 7, 12}));
  Target.Assign(Source);
  EXPECT_EQ(Target.Name, "Power");
  EXPECT_EQ(Target.Notes(), Source.Notes());
  Target.Clear();
  EXPECT_EQ(Target.Name, "");
  EXPECT_EQ(Target.Notes().Count(), 0);
  EXPECT_EQ(Source.GetNotesText(), "0,7,12");
}

TEST(ChordSwitch, VersionHeldByAReaderOutlivesReplacement) {
  TReadEpoch Epoch;
  TChordSwitch Slot(&Epoch);
  Slot.SetNotes(ListOf({0, 4, 7}));
  Epoch.Enter();
  // Held refers to the list version that was current when the reader entered the epoch.
  const TklIntList& Held = Slot.Notes();
  Slot.SetNotes(ListOf({0, 3, 7}));
  // The reader has not left, so Reclaim must keep the old list readable.
  Slot.Reclaim();
  EXPECT_EQ(Held, ListOf({0, 4, 7}));  // still alive: the reader has not left
  EXPECT_EQ(Slot.Notes(), ListOf({0, 3, 7}));
  Epoch.Leave();
  // Once the reader has left, Reclaim may free the retired version.
  Slot.Reclaim();
}

// Version k holds k copies of k, so a torn or freed version shows up as a mismatch.
TklIntList Version(int K) {
  TklIntList L;
  for (int I = 0; I < K; ++I) L.Add(K);
  return L;
}

bool IsPublishedVersion(const TklIntList& L) {
  // Version writes K copies of K for K from 0 to 9, so more than nine items, or any item unequal
  // to the count, means a torn or freed list; the empty list of version 0 passes.
  if (L.Count() > 9) return false;
  for (int I = 0; I < L.Count(); ++I)
    if (L[I] != L.Count()) return false;
  return true;
}

TEST(ChordSwitch, ReaderSeesOnlyWholeVersionsWhileWriterRepublishes) {
  TReadEpoch Epoch;
  TChordSwitch Slot(&Epoch);
  Slot.SetNotes(Version(3));
  std::atomic<bool> Done{false};
  std::atomic<int> Bad{0};
  std::atomic<long> Reads{0};

  std::thread Reader([&] {
    while (!Done.load()) {
      // Each pass reads inside its own epoch scope, so the list it checks cannot be freed during
      // the check.
      TReadEpochScope Scope(Epoch);
      if (!IsPublishedVersion(Slot.Notes())) Bad.fetch_add(1);
      Reads.fetch_add(1);
    }
  });
  while (Reads.load() == 0) std::this_thread::yield();
  for (int I = 0; I < 5000; ++I) {
    Slot.SetNotes(Version(I % 10));
    // Reclaiming after every publish frees versions while the reader is still running, which is
    // when a freed list would be caught.
    Slot.Reclaim();
  }
  Done.store(true);
  Reader.join();
  Slot.Reclaim();

  EXPECT_EQ(Bad.load(), 0);
  // The last publish was 4999 % 10, which is version 9.
  EXPECT_EQ(Slot.Notes(), Version(4999 % 10));
}

}  // namespace
