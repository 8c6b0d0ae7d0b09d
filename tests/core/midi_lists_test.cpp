/*
 * Tests the MIDI event queue TMidiEvents, the per-note list TMidiNoteList and the note helpers in
 * klMidiCommon. The queue keeps events in the order they were added, whatever their time, and
 * works within a fixed capacity that deleting and clearing never change. It refuses events once it
 * is full and can also be written in place through Reserve, Commit, Data and Truncate. The note
 * list holds at most one item per MIDI note number 0..127.
 */
#include <gtest/gtest.h>

#include <vector>

#include "klMidiCommon.h"
#include "klMidiEvents.h"
#include "klMidiNoteList.h"

namespace {

TEST(MidiEvents, AppendsInOrderWhateverTheTime) {
  TMidiEvents Events;
  // Events are appended as given and are not sorted by time, so the event at time 10 stays last.
  Events.AddEvent(TMidiEvents::kNoteOn, 2, 60, 100, 512.5);
  Events.AddEvent(TMidiEvents::kNoteOff, 2, 64, 90, 512.5);
  Events.AddEvent(TMidiEvents::kNoteOn, 3, 67, 80, 10);
  ASSERT_EQ(Events.Count(), 3);
  const TMidiEvent& First = Events.Items(0);
  EXPECT_EQ(First.Kind, TMidiEvents::kNoteOn);
  EXPECT_EQ(First.Channel, 2);
  EXPECT_EQ(First.Note, 60);
  EXPECT_EQ(First.Velocity, 100);
  EXPECT_EQ(First.Time, 512.5);
  EXPECT_EQ(Events.Items(1).Note, 64);
  EXPECT_EQ(Events.Items(1).Kind, TMidiEvents::kNoteOff);
  EXPECT_EQ(Events.Items(2).Note, 67);
}

TEST(MidiEvents, DeleteClosesTheGapInOrder) {
  TMidiEvents Events;
  for (int Note : {60, 64, 67}) Events.AddEvent(TMidiEvents::kNoteOn, 0, Note, 100, 0);
  Events.Delete(1);
  ASSERT_EQ(Events.Count(), 2);
  EXPECT_EQ(Events.Items(0).Note, 60);
  EXPECT_EQ(Events.Items(1).Note, 67);
  // Delete ignores any index outside 0..Count-1.
  Events.Delete(2);  // out of range: ignored
  Events.Delete(-1);
  EXPECT_EQ(Events.Count(), 2);
}

TEST(MidiEvents, ReservedCapacitySurvivesUseAndClear) {
  // The constructor argument reserves the capacity, which must stay the same through repeated
  // filling, deleting and clearing.
  TMidiEvents Events(64);
  const size_t Reserved = Events.Capacity();
  ASSERT_GE(Reserved, 64u);
  for (int Round = 0; Round < 3; ++Round) {
    for (int I = 0; I < 64; ++I) Events.AddEvent(TMidiEvents::kNoteOn, 0, I, 100, I);
    while (Events.Count() > 0) Events.Delete(0);
    for (int I = 0; I < 64; ++I) Events.AddEvent(TMidiEvents::kNoteOff, 0, I, 100, I);
    Events.Clear();
  }
  EXPECT_EQ(Events.Capacity(), Reserved);
  // A default-constructed event is a note-on.
  EXPECT_EQ(TMidiEvent().Kind, TMidiEvents::kNoteOn);
}

TEST(MidiNoteList, KeepsOneItemPerNoteNumber) {
  TMidiNoteList Notes;
  EXPECT_EQ(Notes.NoteIndex(60), -1);
  const TMidiNoteItem* First = Notes.AddNote(0, 60, 100);
  // Adding a note number already in the list returns the existing item and keeps the channel and
  // velocity it was first given.
  const TMidiNoteItem* Again = Notes.AddNote(3, 60, 50);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First, Again);
  Notes.AddNote(0, 64, 90);
  ASSERT_EQ(Notes.Count(), 2);
  EXPECT_EQ(Notes.Items(0).Channel, 0);
  EXPECT_EQ(Notes.Items(0).Note, 60);
  EXPECT_EQ(Notes.Items(0).Velocity, 100);
  EXPECT_EQ(Notes.NoteIndex(64), 1);
  EXPECT_EQ(Notes.NoteIndex(67), -1);
  Notes.Clear();
  EXPECT_EQ(Notes.Count(), 0);
  EXPECT_EQ(Notes.NoteIndex(60), -1);
}

TEST(MidiEvents, AFullQueueRefusesMoreAndKeepsWhatItHas) {
  // A queue built for four events has no room after four adds, so AddEvent returns false and the
  // capacity does not grow.
  TMidiEvents Events(4);
  for (int I = 0; I < 4; ++I) EXPECT_TRUE(Events.AddEvent(TMidiEvents::kNoteOff, 0, I, 100, I));
  EXPECT_EQ(Events.Room(), 0);
  EXPECT_FALSE(Events.AddEvent(TMidiEvents::kNoteOn, 0, 99, 100, 0));
  ASSERT_EQ(Events.Count(), 4);
  EXPECT_EQ(Events.Items(3).Note, 3);
  EXPECT_EQ(Events.Capacity(), 4u);
}

// Cancelling note-ons looks only where they can be; every mix of adds, deletes and rearranged
// queues must still lose all of them and keep the rest in order.
TEST(MidiEvents, DeleteKindFindsEveryNoteOnAfterAnyEdit) {
  TMidiEvents Events(64);
  auto Add = [&Events](uint8_t Kind, int32_t Note) { Events.AddEvent(Kind, 0, Note, 100, 0); };
  auto NotesLeft = [&Events] {
    std::vector<int32_t> Notes;
    for (int I = 0; I < Events.Count(); ++I) Notes.push_back(Events.Items(I).Note);
    return Notes;
  };
  Add(TMidiEvents::kNoteOn, 1);
  Add(TMidiEvents::kNoteOff, 2);
  Add(TMidiEvents::kNoteOn, 3);
  // DeleteKind removes every event of that kind and keeps the others in their order.
  Events.DeleteKind(TMidiEvents::kNoteOn);
  EXPECT_EQ(NotesLeft(), std::vector<int32_t>({2}));
  Add(TMidiEvents::kNoteOff, 4);
  Add(TMidiEvents::kNoteOn, 5);
  Events.Delete(0);  // the note-on moves one place nearer the front
  Add(TMidiEvents::kNoteOn, 6);
  Events.DeleteKind(TMidiEvents::kNoteOn);
  EXPECT_EQ(NotesLeft(), std::vector<int32_t>({4}));
  // Written in place: the note-on moves to the front, as the scheduler's compaction may move it.
  TMidiEvent* Room = Events.Reserve();
  Room[0] = TMidiEvent{0, 0, 7, 100, TMidiEvents::kNoteOff};
  Room[1] = TMidiEvent{0, 0, 8, 100, TMidiEvents::kNoteOn};
  Events.Commit(2);
  // The note-on at index 2 is copied over index 0 and the queue is cut to two, which leaves
  // note-on 8 first and note-off 7 second, a position DeleteKind must still search.
  Events.Data()[0] = Events.Data()[2];
  Events.Truncate(2);
  Events.DeleteKind(TMidiEvents::kNoteOn);
  EXPECT_EQ(NotesLeft(), std::vector<int32_t>({7}));
}

TEST(MidiNoteList, ListsOnlyMidiNoteNumbersAndHoldsAllOfThem) {
  TMidiNoteList Notes;
  // Note numbers outside 0..127 are refused: AddNote returns null, AddNoteInRoom returns false and
  // nothing is added.
  EXPECT_EQ(Notes.AddNote(0, 128, 100), nullptr);
  EXPECT_EQ(Notes.AddNote(0, -1, 100), nullptr);
  EXPECT_FALSE(Notes.AddNoteInRoom(0, 2147483647, 100));
  EXPECT_EQ(Notes.Count(), 0);
  // All 128 note numbers are filled in descending order, and the second pass re-adds each one and
  // must succeed without growing the list, so the count matches kCapacity and the first note added
  // stays first.
  for (int32_t Note = 127; Note >= 0; --Note) ASSERT_NE(Notes.AddNote(Note % 16, Note, 100), nullptr);
  for (int32_t Note = 0; Note < 128; ++Note) EXPECT_TRUE(Notes.AddNoteInRoom(0, Note, 1));
  ASSERT_EQ(Notes.Count(), TMidiNoteList::kCapacity);
  EXPECT_EQ(Notes.Items(0).Note, 127);
  EXPECT_EQ(Notes.Items(127).Note, 0);
}

TEST(MidiCommon, OctaveAndPitchClass) {
  struct Case { int32_t Note, Octave, PitchClass; };
  // The octave is the note divided by 12 and the pitch class is the remainder: 83 gives octave 6
  // and class 11, and 127 gives octave 10 and class 7.
  const Case Cases[] = {{0, 0, 0}, {83, 6, 11}, {84, 7, 0}, {95, 7, 11}, {96, 8, 0}, {127, 10, 7}};
  for (const Case& C : Cases) {
    EXPECT_EQ(NoteOctave(C.Note), C.Octave) << C.Note;
    EXPECT_EQ(NotePitchClass(C.Note), C.PitchClass) << C.Note;
  }
}

}  // namespace
