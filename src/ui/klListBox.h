// A list of text items: selection by mouse and keys, double-click, right-click selects,
// wheel scrolling, and owner drawing of items.
#pragma once
#include "klFont.h"
#include "klWidget.h"

struct TListItemState {
  bool Selected = false, Hot = false, Focused = false;
};

class TListBox : public TWidget {
public:
  TListBox();
  std::vector<std::string> Items;
  void ItemsChanged();
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int I);
  int ItemHeight = 20;
  int TopIndex() const { return FTop; }
  void SetTopIndex(int I);
  int ItemAt(int Y) const;  // -1 below the last item
  TFont Font;
  // Owner drawing: the handler paints item Index into Rect (the default look is painted first).
  std::function<void(TListBox* Sender, TCanvas& C, int Index, const TRect& Rect, TListItemState State)> OnDrawItem;
  TNotifyEvent OnChange;

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseLeave() override;
  void DblClick(const TMouseEvent& E) override;
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;
  bool KeyDown(int Key, TShiftState Shift) override;

private:
  int VisibleRows() const { return std::max(1, (Height() - 2) / std::max(ItemHeight, 1)); }
  void EnsureVisible(int I);
  int FItemIndex = -1, FTop = 0, FHotItem = -1;
};
