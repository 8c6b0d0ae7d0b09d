/*
 * Builds the chord dictionary from a fixed table and turns it into a menu tree. The constructor
 * copies each row into an owned TChordListItem, in table order. BuildChordMenu walks the list
 * once. It places entries without a group at the top level and opens a submenu whenever Group
 * differs from the previous entry's. A group split by other rows would therefore appear as two
 * submenus.
 */
#include "klChordList.h"

#include <iterator>

#include "klChordSwitches.h"

namespace {

// Count says how many of the seven Notes are used; the rest are zero.
struct TChordRow {
  const char* Group;
  const char* Name;
  int Count;
  int32_t Notes[7];
};

// Offsets are semitones above the lowest note, ascending in every row. Learned chords are matched
// by their lowest-first offsets text, so a row out of order would never match.
constexpr TChordRow kChords[] = {
    {"", "Fifth", 2, {0, 7}},
    {"", "Fifth Octave", 3, {0, 7, 12}},
    {"", "Major", 3, {0, 4, 7}},
    {"", "Minor", 3, {0, 3, 7}},
    {"", "Augmented", 3, {0, 4, 8}},
    {"", "Diminished", 3, {0, 3, 6}},
    {"Suspended", "Sus 2", 3, {0, 2, 7}},
    {"Suspended", "Sus 4", 3, {0, 5, 7}},
    {"Suspended", "6 Sus 4", 4, {0, 5, 7, 9}},
    {"Suspended", "7 Sus 4", 4, {0, 5, 7, 10}},
    {"Suspended", "Maj7 Sus 4", 4, {0, 5, 7, 11}},
    {"Suspended", "9 Sus 4", 5, {0, 5, 7, 10, 14}},
    {"Suspended", "Maj9 Sus 4", 5, {0, 5, 7, 11, 14}},
    {"Added", "Add 9", 4, {0, 4, 7, 14}},
    {"Added", "Minor Add 9", 4, {0, 3, 7, 14}},
    {"Added", "Add 11", 4, {0, 4, 7, 17}},
    {"Added", "Minor Add 11", 4, {0, 3, 7, 17}},
    {"Added", "7 Add 11", 5, {0, 4, 7, 10, 17}},
    {"Added", "Major 7 Add 11", 5, {0, 4, 7, 11, 17}},
    {"Added", "Minor 7 Add 11", 5, {0, 3, 7, 10, 17}},
    {"Sixth", "Major 6", 4, {0, 4, 7, 9}},
    {"Sixth", "Minor 6", 4, {0, 3, 7, 9}},
    {"Sixth", "Major 6 Add 9", 5, {0, 4, 7, 9, 14}},
    {"Sixth", "Minor 6 Add 9", 5, {0, 3, 7, 9, 14}},
    {"Seventh", "Major 7", 4, {0, 4, 7, 11}},
    {"Seventh", "Minor 7", 4, {0, 3, 7, 10}},
    {"Seventh", "Minor/Major 7", 4, {0, 3, 7, 11}},
    {"Seventh", "Dominant 7", 4, {0, 4, 7, 10}},
    {"Seventh", "Dominant 7b5", 4, {0, 4, 6, 10}},
    {"Seventh", "Minor 7#5", 4, {0, 3, 8, 10}},
    {"Seventh", "Augmented Major 7", 4, {0, 4, 8, 11}},
    {"Seventh", "Augmented 7 (7#5)", 4, {0, 4, 8, 10}},
    {"Seventh", "Diminished 7", 4, {0, 3, 6, 9}},
    {"Seventh", "Half Diminished 7 (m7b5)", 4, {0, 3, 6, 10}},
    {"Ninth", "Major 9", 5, {0, 4, 7, 11, 14}},
    {"Ninth", "Minor 9", 5, {0, 3, 7, 10, 14}},
    {"Ninth", "Minor/Major 9", 5, {0, 3, 7, 11, 14}},
    {"Ninth", "Dominant 9", 5, {0, 4, 7, 10, 14}},
    {"Ninth", "Dominant 7b9", 5, {0, 4, 7, 10, 13}},
    {"Ninth", "Dominant 7#9", 5, {0, 4, 7, 10, 15}},
    {"Ninth", "Dominant 7#5b9", 5, {0, 4, 8, 10, 13}},
    {"Ninth", "Diminished 9", 5, {0, 3, 6, 9, 14}},
    {"Ninth", "Half Diminished 9", 5, {0, 3, 6, 10, 14}},
    {"Eleventh", "Major 11", 6, {0, 4, 7, 11, 14, 17}},
    {"Eleventh", "Minor 11", 6, {0, 3, 7, 10, 14, 17}},
    {"Eleventh", "Minor/Major 11", 6, {0, 3, 7, 11, 14, 17}},
    {"Eleventh", "Dominant 11", 6, {0, 4, 7, 10, 14, 17}},
    {"Eleventh", "Dominant 9#11", 6, {0, 4, 7, 10, 14, 18}},
    {"Eleventh", "Diminished 11", 6, {0, 3, 6, 9, 13, 16}},
    {"Eleventh", "Half Diminished 11", 6, {0, 3, 6, 10, 13, 17}},
    {"Thirteenth", "Major 13", 7, {0, 4, 7, 11, 14, 17, 21}},
    {"Thirteenth", "Minor 13", 7, {0, 3, 7, 10, 14, 17, 21}},
    {"Thirteenth", "Minor/Major 13", 7, {0, 3, 7, 11, 14, 17, 21}},
    {"Thirteenth", "Dominant 13", 7, {0, 4, 7, 10, 14, 17, 21}},
};

// Ties the table to the 54 entries the rest of the code expects.
static_assert(std::size(kChords) == 54);

TChordMenuNode MenuItem(const std::string& Caption, int Index) {
  TChordMenuNode Node;
  Node.Caption = Caption;
  Node.Index = Index;
  return Node;
}

TChordMenuNode MenuNode(TChordMenuNode::TKind Kind, const std::string& Caption) {
  TChordMenuNode Node;
  Node.Kind = Kind;
  Node.Caption = Caption;
  return Node;
}

}  // namespace

std::string TChordListItem::GetNotesText() const { return NotesToText(Notes); }

TChordList::TChordList() {
  for (const TChordRow& Row : kChords) {
    // The returned reference stays valid as more items are added, since the vector holds only
    // pointers to the items.
    TChordListItem& Item = AddChord(Row.Group, Row.Name);
    for (int K = 0; K < Row.Count; ++K) Item.Notes.Add(Row.Notes[K]);
  }
}

TChordListItem& TChordList::AddChord(const std::string& Group, const std::string& Name) {
  auto Item = std::make_unique<TChordListItem>();
  Item->Group = Group;
  Item->Name = Name;
  FItems.push_back(std::move(Item));
  return *FItems.back();
}

std::vector<TChordMenuNode> BuildChordMenu(const TChordList& List) {
  std::vector<TChordMenuNode> Menu;
  // "No Chord" carries index -1 so it cannot be confused with dictionary entry 0.
  Menu.push_back(MenuItem("No Chord", -1));
  Menu.push_back(MenuNode(TChordMenuNode::Separator, ""));
  const std::string* PreviousGroup = nullptr;
  for (int I = 0; I < List.Count(); ++I) {
    const TChordListItem& Entry = List.Items(I);
    if (Entry.Group.empty()) {
      Menu.push_back(MenuItem(Entry.Name, I));
    } else {
      // A top-level entry sets PreviousGroup to an empty string, so the next grouped entry always
      // opens a new submenu.
      if (!PreviousGroup || *PreviousGroup != Entry.Group)
        Menu.push_back(MenuNode(TChordMenuNode::Submenu, Entry.Group));
      // Menu.back() is the submenu just opened or the one for the same group: "Sus 2" at index 6
      // opens "Suspended", and "Sus 4" at 7 joins it.
      Menu.back().Children.push_back(MenuItem(Entry.Name, I));
    }
    // Points into the list's own items, which outlive the loop.
    PreviousGroup = &Entry.Group;
  }
  return Menu;
}
