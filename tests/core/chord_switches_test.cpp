/*
 * Tests TChordSwitches, which holds twelve chord slots together with a selected index, an octave
 * switch and a last note, and tests the single TChordSwitch slot with its notes text parser. A
 * writer edits slots or publishes a whole TChordSetup, and Reclaim frees the versions that have
 * been retired. The audio side calls Epoch.Enter and then EnterCall to take the version it plays
 * for one call, and Current, Playing and PlayingIndex read that version. The last tests check that
 * a held version survives until the reader's next call, that a key press counts only in the
 * version it was made in, and that concurrent writers never show the reader a partial version.
 */
#include "klChordSwitches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct TSlotDefault { const char* Name; const char* Notes; };
// These are the expected slot names and notes texts after construction or Reset, in slot order;
// the last slot holds no notes.
const TSlotDefault kDefaults[12] = {
    {"Major", "0,4,7"},         {"Sus 2", "0,2,7"},      {"Minor", "0,3,7"},
    {"Sus 4", "0,5,7"},         {"Major 7", "0,4,7,11"}, {"Minor 7", "0,3,7,10"},
    {"Major 6", "0,4,7,9"},     {"Dominant 7", "0,4,7,10"}, {"Major 9", "0,4,7,11,14"},
    {"Add 9", "0,4,7,14"},      {"Minor 9", "0,3,7,10,14"}, {"No Chord", ""},
};

void ExpectDefaults(TChordSwitches& Slots) {
  ASSERT_EQ(Slots.Count(), 12);
  for (int I = 0; I < 12; ++I) {
    EXPECT_EQ(Slots.Items(I).Name, kDefaults[I].Name) << I;
    EXPECT_EQ(Slots.Items(I).GetNotesText(), kDefaults[I].Notes) << I;
  }
  EXPECT_EQ(Slots.LastNote(), -1);
  EXPECT_EQ(Slots.SelectedIndex(), 0);
  EXPECT_EQ(Slots.OctaveSwitch(), 7);
  // Current reads the version taken by EnterCall, so EnterCall is called before the playing slot
  // is compared with slot 0.
  Slots.EnterCall();
  EXPECT_EQ(Slots.Current(), Slots.Items(0));
}

// Builds a TklIntList from literals so it can be compared with Notes().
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
    Slots.SetName(I, "Edited");
    // Every slot gets the notes -12 as well as a new name, so Reset must restore each slot's notes
    // text and not only its name.
    Slots.SetNotesText(I, "-12");
  }
  Slots.SetLastNote(60);
  Slots.SetSelectedIndex(5);
  Slots.SetOctaveSwitch(3);
  Slots.Reset();
  ExpectDefaults(Slots);
}

TEST(ChordSwitches, SelectedIndexStaysInsideTheSlots) {
  struct Case { int32_t Stored, Kept; };
  // Stored indices are clamped to 0..11: 12 becomes 11, while -1 and INT32_MIN both become 0.
  const Case Cases[] = {{3, 3}, {11, 11}, {12, 11}, {-1, 0}, {std::numeric_limits<int32_t>::min(), 0}};
  TChordSwitches Slots;
  for (const Case& C : Cases) {
    Slots.SetSelectedIndex(C.Stored);
    EXPECT_EQ(Slots.SelectedIndex(), C.Kept) << C.Stored;
    Slots.EnterCall();
    // After the next EnterCall, the playing slot follows the clamped index.
    EXPECT_EQ(Slots.Current(), Slots.Items(C.Kept));
  }
}

TEST(ChordSwitch, SetNotesTextReadsWhatItCanAndDropsTheRest) {
  struct Case { const char* Text; const char* Notes; };
  // Fields are split at commas or blanks. A field is kept only if it is a whole decimal integer
  // within -127..127, with an optional sign, leading zeros or quotes, so "0,4,200" keeps 0 and 4,
  // while a quoted "1,2" is not one integer and is dropped.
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
    // The slot is filled first so that each case shows the new text replacing the earlier notes
    // rather than adding to them, while the name is left alone.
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
  // Negative intervals survive the round trip to text and back.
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
  // Clearing the target leaves the source's notes unchanged.
  EXPECT_EQ(Source.GetNotesText(), "0,7,12");
}

TEST(ChordSwitches, VersionHeldByTheAudioSideOutlivesReplacement) {
  TReadEpoch Epoch;
  TChordSwitches Slots(&Epoch);
  Slots.SetNotes(0, ListOf({0, 5, 9}));
  Epoch.Enter();
  Slots.EnterCall();
  // Held refers into the version the reader took for this call.
  const TklIntList& Held = Slots.Current().Notes();
  Slots.SetNotes(0, ListOf({0, 3, 7}));
  // Publishing the defaults replaces the whole setup, including the 0,3,7 edit, so slot 0
  // afterwards reads 0,4,7.
  Slots.Publish(TChordSetup::Defaults());
  // The reader is still inside the epoch it entered before the replacement, so Reclaim must keep
  // the held version alive.
  Slots.Reclaim();
  EXPECT_EQ(Held, ListOf({0, 5, 9}));  // still alive: the reader has not started another call
  EXPECT_EQ(Slots.Items(0).Notes(), ListOf({0, 4, 7}));
  Epoch.Leave();
  Epoch.Enter();  // the next call: the versions retired before it may go
  Slots.EnterCall();
  // The reader has now left and entered again, so the retired versions may be freed and Current
  // reads the published defaults.
  Slots.Reclaim();
  EXPECT_EQ(Slots.Current().Notes(), ListOf({0, 4, 7}));
}

// A switch key selects a slot of the version it plays: edits of single slots keep that choice,
// a whole new version (a state load) brings its own.
TEST(ChordSwitches, SwitchKeyHoldsUntilAWholeVersionReplacesIt) {
  TReadEpoch Epoch;
  TChordSwitches Slots(&Epoch);
  auto StartCall = [&] {  // as the audio side starts each call
    Epoch.Enter();
    Slots.EnterCall();
  };
  StartCall();
  // SelectPlaying records the key press against the version the reader took in this call.
  Slots.SelectPlaying(5);
  EXPECT_EQ(Slots.SelectedIndex(), 5);
  TChordSwitch Edited;
  Edited.Name = "Octave";
  Edited.SetNotesText("0,12");
  // Replacing a single slot and changing the octave switch keep the selection at 5.
  Slots.SetSlot(5, Edited);
  Slots.SetOctaveSwitch(4);
  EXPECT_EQ(Slots.SelectedIndex(), 5);
  StartCall();
  EXPECT_EQ(Slots.Current(), Edited);
  EXPECT_EQ(Slots.OctaveSwitch(), 4);

  TChordSetup Loaded = TChordSetup::Defaults();
  Loaded.SelectedIndex = 2;
  Slots.Publish(Loaded);
  EXPECT_EQ(Slots.SelectedIndex(), 2);
  Slots.SelectPlaying(9);  // pressed in the version before the load: it no longer counts
  EXPECT_EQ(Slots.SelectedIndex(), 2);
  StartCall();
  // After the reader's next call the press refers to the loaded version and takes effect, and Copy
  // reports the same selection.
  Slots.SelectPlaying(9);
  EXPECT_EQ(Slots.SelectedIndex(), 9);
  EXPECT_EQ(Slots.Copy().SelectedIndex, 9);
  // SetSelectedIndex clamps 99 to the last slot, 11.
  Slots.SetSelectedIndex(99);
  EXPECT_EQ(Slots.SelectedIndex(), 11);
}

// Version k: every slot named k holding k copies of k, octave switch k, slot k selected; so a
// version seen in part, or freed, shows up as a mismatch.
TChordSetup Version(int K) {
  TChordSetup S;
  for (TChordSwitch& Slot : S.Slots) {
    Slot.Name = std::to_string(K);
    TklIntList L;
    for (int I = 0; I < K; ++I) L.Add(K);
    Slot.SetNotes(L);
  }
  S.OctaveSwitch = K;
  S.SelectedIndex = K;
  return S;
}

bool IsPublishedVersion(const TChordSwitches& Slots) {
  const TChordSetup& S = Slots.Playing();
  const int K = S.OctaveSwitch;
  // K must lie in 0..9, the range Version gets from I % 10, and the reader's playing index must
  // equal K; with twelve slots, every K up to 9 is a valid index.
  if (K < 0 || K > 9 || Slots.PlayingIndex() != K) return false;
  for (const TChordSwitch& Slot : S.Slots) {
    // A slot from another version, or one freed while being read, would show a different name or a
    // different count.
    if (Slot.Name != std::to_string(K) || Slot.Notes().Count() != K) return false;
    for (int I = 0; I < K; ++I)
      if (Slot.Notes()[I] != K) return false;
  }
  return true;
}

TEST(ChordSwitches, ReaderSeesOnlyWholeVersionsWhileWritersRepublish) {
  TReadEpoch Epoch;
  TChordSwitches Slots(&Epoch);
  Slots.Publish(Version(3));
  std::atomic<bool> Done{false};
  std::atomic<int> Bad{0};
  std::atomic<long> Reads{0};

  std::thread Reader([&] {
    while (!Done.load()) {
      // The scope enters the epoch for one pass of the loop and leaves at its end, so each pass
      // stands for one audio call.
      TReadEpochScope Scope(Epoch);
      Slots.EnterCall();
      if (!IsPublishedVersion(Slots)) Bad.fetch_add(1);
      Reads.fetch_add(1);
    }
  });
  while (Reads.load() == 0) std::this_thread::yield();
  auto Write = [&](int From) {
    for (int I = From; I < 5000; I += 2) {
      Slots.Publish(Version(I % 10));
      Slots.Reclaim();
    }
  };
  std::thread SecondWriter(Write, 1);
  Write(0);
  SecondWriter.join();
  Done.store(true);
  Reader.join();
  // A last Reclaim, after the reader has stopped, frees what is still retired.
  Slots.Reclaim();

  EXPECT_EQ(Bad.load(), 0);
  Slots.EnterCall();
  // The final state must still be one whole version, whichever writer published last.
  EXPECT_TRUE(IsPublishedVersion(Slots));
}

}  // namespace
