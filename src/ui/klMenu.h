// Popup menus: items with caption, integer tag, check mark, bold, enabled, visible, separators and
// submenus; opened at a screen point or under a widget; keyboard navigation; closed by a choice,
// Esc or a press outside. The opener learns which item was chosen, or none.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klFont.h"
#include "klWidget.h"

class TMenuItem {
public:
  TMenuItem() = default;
  explicit TMenuItem(const std::string& Caption, int Tag = 0) : Caption(Caption), Tag(Tag) {}
  std::string Caption;  // "-" is a separator
  std::string Name;
  int Tag = 0;
  bool Checked = false;
  bool Default = false;  // drawn bold
  bool Enabled = true;
  bool Visible = true;
  TNotifyEvent OnClick;  // Sender is null; the item is the handler's own context
  std::function<void(TMenuItem* Item)> OnItemClick;

  TMenuItem* Add(const std::string& Caption, int Tag = 0);
  TMenuItem* AddSeparator() { return Add("-"); }
  void Clear() { FItems.clear(); }
  const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return FItems; }
  TMenuItem* Parent() const { return FParent; }
  bool IsSeparator() const { return Caption == "-"; }
  bool HasSubmenu() const;
  TMenuItem* Find(const std::string& Caption);

private:
  TMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

class TMenuSession;

class TPopupMenu {
public:
  TPopupMenu();
  ~TPopupMenu();
  TMenuItem Items;
  TFont Font;
  TNotifyEvent OnPopup;  // before it shows: the place to check items or fill submenus
  // Done runs once when the menu closes: the chosen item, or null.
  void Popup(TWindow* Owner, TPoint Screen, std::function<void(TMenuItem*)> Done = nullptr);
  // With its top-left corner at the widget's bottom-left corner.
  void PopupUnder(TWidget* W, std::function<void(TMenuItem*)> Done = nullptr);
  bool IsOpen() const;
  void Close();
  // Open levels, outermost first (for tests and screenshots).
  std::vector<TWindow*> OpenWindows() const;

private:
  std::unique_ptr<TMenuSession> FSession;
};
