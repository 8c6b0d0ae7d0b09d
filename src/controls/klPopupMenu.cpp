/*
 * Walks the menu tree depth first, setting each item's Checked from a Tag match; with CheckParents
 * every submenu above a match, up to but not including the root, is checked.
 */
#include "klPopupMenu.h"

void TklPopupMenu::CheckItemsByTag(int Tag, TMenuItem* Parent, bool CheckParents) {
  TMenuItem* From = Parent ? Parent : &Items;
  for (const auto& Child : From->Items()) {
    if (Child->Tag == Tag) {
      Child->Checked = true;
      if (CheckParents)
        for (TMenuItem* Up = Child->Parent(); Up && Up != &Items && Up->HasSubmenu(); Up = Up->Parent())
          Up->Checked = true;
    } else {
      Child->Checked = false;
    }
    // The child's own check comes before descending, so a submenu checked by a deeper match stays
    // checked.
    if (Child->HasSubmenu()) CheckItemsByTag(Tag, Child.get(), CheckParents);
  }
}
