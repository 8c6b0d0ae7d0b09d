// TklPopupMenu: the editor's popup menu, which can check the items standing for a value.
#pragma once
#include "klMenu.h"

class TklPopupMenu : public TPopupMenu {
public:
  // Checks every item under Parent (null: the whole menu) whose Tag is Tag and unchecks the rest;
  // with CheckParents the submenus leading to a checked item are checked too.
  void CheckItemsByTag(int Tag, TMenuItem* Parent = nullptr, bool CheckParents = false);
};
