/*
 * Tests the built-in chord catalogue TChordList and the menu tree that BuildChordMenu derives from
 * it. The catalogue is checked for its size, the order of its groups, unique names and the text
 * form of its note lists. One entry is shown to fill a TChordSwitch slot through that text. The
 * menu tests walk the nodes with a running list index, which checks that each catalogue entry
 * appears exactly once, in list order, either at the top level or inside the submenu of its group.
 */
#include "klChordList.h"

#include <gtest/gtest.h>

#include <set>

#include "klChordSwitches.h"

namespace {

// Searches by exact name and returns a pointer into the list, or null, so callers can ASSERT_NE
// before dereferencing it; if names repeated, the first match would win.
const TChordListItem* FindChord(const TChordList& List, const std::string& Name) {
  for (int I = 0; I < List.Count(); ++I)
    if (List.Items(I).Name == Name) return &List.Items(I);
  return nullptr;
}

TEST(ChordList, FiftyFourEntriesInGroupRuns) {
  TChordList List;
  ASSERT_EQ(List.Count(), 54);
  std::vector<std::string> Runs;
  std::set<std::string> Names;
  for (int I = 0; I < List.Count(); ++I) {
    const TChordListItem& Entry = List.Items(I);
    // The first six entries are top-level chords with no group, and every later entry carries a
    // group name.
    EXPECT_EQ(Entry.Group.empty(), I < 6) << I;
    // A group is recorded only when it differs from the previous entry's group, so Runs lists
    // consecutive runs rather than distinct groups; a group that reappeared later would show up
    // twice and fail the comparison below.
    if (!Entry.Group.empty() && (Runs.empty() || Runs.back() != Entry.Group)) Runs.push_back(Entry.Group);
    ASSERT_GT(Entry.Notes.Count(), 0) << Entry.Name;
    // Each chord is stored relative to its root, so its first note is the interval 0.
    EXPECT_EQ(Entry.Notes[0], 0) << Entry.Name;
    Names.insert(Entry.Name);
  }
  EXPECT_EQ(Runs, (std::vector<std::string>{"Suspended", "Added", "Sixth", "Seventh", "Ninth", "Eleventh",
                                            "Thirteenth"}));
  // Fifty-four distinct names from fifty-four entries proves that no name repeats, which FindChord
  // relies on.
  EXPECT_EQ(Names.size(), 54u);
}

TEST(ChordList, NotesTextInSlotFormat) {
  struct Case { const char* Name; const char* Notes; };
  const Case Cases[] = {
      {"Fifth", "0,7"},
      {"Half Diminished 7 (m7b5)", "0,3,6,10"},
      {"Dominant 9#11", "0,4,7,10,14,18"},
      {"Dominant 13", "0,4,7,10,14,17,21"},
  };
  TChordList List;
  for (const Case& C : Cases) {
    const TChordListItem* Entry = FindChord(List, C.Name);
    ASSERT_NE(Entry, nullptr) << C.Name;
    // The text is comma-separated with no spaces, the same form SetNotesText reads back, and
    // intervals above 12 stay as they are, such as 14 and 18 in the 9#11 chord.
    EXPECT_EQ(Entry->GetNotesText(), C.Notes);
  }
}

TEST(ChordList, EntryFillsASlotThroughItsText) {
  TChordList List;
  const TChordListItem* Entry = FindChord(List, "Major 13");
  ASSERT_NE(Entry, nullptr);
  TChordSwitch Slot;
  Slot.Name = Entry->Name;
  // The notes reach the slot only through text, so this checks that the text form loses nothing:
  // seven intervals go in and seven come out.
  Slot.SetNotesText(Entry->GetNotesText());
  EXPECT_EQ(Slot.Name, "Major 13");
  EXPECT_EQ(Slot.Notes(), Entry->Notes);
  EXPECT_EQ(Slot.Notes().Count(), 7);

  TChordListItem Copy;
  // Assign copies the group as well as the name and the notes.
  Copy.Assign(*Entry);
  EXPECT_EQ(Copy.Group, "Thirteenth");
  EXPECT_EQ(Copy.Notes, Entry->Notes);
}

TEST(ChordMenu, NoChordSeparatorThenEntriesAndGroupSubmenus) {
  TChordList List;
  std::vector<TChordMenuNode> Menu = BuildChordMenu(List);
  // The count is two leading nodes (No Chord and a separator), six top-level items for the
  // ungrouped entries and one submenu for each of the seven group runs.
  ASSERT_EQ(Menu.size(), 2u + 6u + 7u);
  EXPECT_EQ(Menu[0].Kind, TChordMenuNode::Item);
  EXPECT_EQ(Menu[0].Caption, "No Chord");
  // Index -1 marks the choice that selects no catalogue entry, while every other item carries its
  // list index.
  EXPECT_EQ(Menu[0].Index, -1);
  EXPECT_EQ(Menu[1].Kind, TChordMenuNode::Separator);

  int Next = 0;  // every entry appears once, in list order
  for (size_t I = 2; I < Menu.size(); ++I) {
    const TChordMenuNode& Node = Menu[I];
    if (Node.Kind == TChordMenuNode::Item) {
      EXPECT_EQ(Node.Index, Next);
      EXPECT_EQ(Node.Caption, List.Items(Next++).Name);
      continue;
    }
    ASSERT_EQ(Node.Kind, TChordMenuNode::Submenu);
    // A submenu is captioned with the group of the entry it starts with, which is the one at Next.
    EXPECT_EQ(Node.Caption, List.Items(Next).Group);
    for (const TChordMenuNode& Child : Node.Children) {
      EXPECT_EQ(Child.Kind, TChordMenuNode::Item);
      EXPECT_EQ(Child.Index, Next);
      EXPECT_EQ(Child.Caption, List.Items(Next++).Name);
    }
  }
  EXPECT_EQ(Next, 54);
  // Node 8 follows the two header nodes and the six top-level items, so the Suspended submenu
  // comes right after them and holds seven entries.
  EXPECT_EQ(Menu[2 + 6].Caption, "Suspended");
  EXPECT_EQ(Menu[2 + 6].Children.size(), 7u);
}

TEST(ChordMenu, GroupInterruptedByTopLevelEntryStartsANewSubmenu) {
  TChordList List;
  // AddChord returns the new entry so that its notes can be filled; this entry lands at index 54
  // with no group.
  List.AddChord("", "Single").Notes.Add(0);
  List.AddChord("Thirteenth", "Extra").Notes.Add(0);
  std::vector<TChordMenuNode> Menu = BuildChordMenu(List);
  // The top-level item breaks the Thirteenth run, so the later Thirteenth entry starts a second
  // submenu of that name instead of joining the first one, which adds two nodes rather than one.
  ASSERT_EQ(Menu.size(), 2u + 6u + 7u + 2u);
  EXPECT_EQ(Menu[Menu.size() - 2].Caption, "Single");
  EXPECT_EQ(Menu[Menu.size() - 2].Index, 54);
  const TChordMenuNode& Last = Menu.back();
  EXPECT_EQ(Last.Kind, TChordMenuNode::Submenu);
  EXPECT_EQ(Last.Caption, "Thirteenth");
  ASSERT_EQ(Last.Children.size(), 1u);
  EXPECT_EQ(Last.Children[0].Index, 55);
}

}  // namespace
