// The fixed dictionary of 54 named chords, in menu order; groups are runs of equal Group.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "klIntList.h"

struct TChordListItem {
  std::string Group;  // empty for top-level entries
  std::string Name;
  TklIntList Notes;
  std::string GetNotesText() const;
  void Assign(const TChordListItem& Other) { *this = Other; }
};

class TChordList {
public:
  TChordList();  // builds all 54 entries
  TChordListItem& AddChord(const std::string& Group, const std::string& Name);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TChordListItem& Items(int Index) const { return *FItems[static_cast<size_t>(Index)]; }

private:
  std::vector<std::unique_ptr<TChordListItem>> FItems;
};

// The chord menu as data: "No Chord" (index -1), a separator, then entries and group submenus.
struct TChordMenuNode {
  enum TKind { Item, Separator, Submenu } Kind = Item;
  std::string Caption;
  int Index = -1;                      // dictionary index of an Item, -1 for "No Chord"
  std::vector<TChordMenuNode> Children;  // entries of a Submenu
};
std::vector<TChordMenuNode> BuildChordMenu(const TChordList& List);
