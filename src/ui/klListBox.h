// A list of text items: selection by mouse and keys, double-click, right-click selects,
// wheel scrolling, owner drawing of items, and a layout in several columns.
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
  // Above 0: the items run down one column after another, each Width / Columns wide, and the list
  // scrolls sideways a column at a time. 0: one column scrolled by rows.
  int Columns = 0;
  // The first item shown (in columns: the first of the leftmost column shown).
  int TopIndex() const { return FTop; }
  void SetTopIndex(int I);
  int ItemAt(int Y) const;         // one column: -1 below the last item
  int ItemAt(int X, int Y) const;  // any layout: -1 where there is no item
  // Where item I is drawn (local pixels), while it is on show.
  TRect ItemRect(int I) const;
  // Whole rows in a column, and whole items on show at a time.
  int RowsPerColumn() const;
  int PageItems() const;
  TFont Font;
  // Owner drawing: the handler paints item Index into Rect. Without OwnerDraw the list's own look
  // is painted first; with it the handler paints the whole item (DrawItemBackground, ItemTextColor).
  std::function<void(TListBox* Sender, TCanvas& C, int Index, const TRect& Rect, TListItemState State)> OnDrawItem;
  bool OwnerDraw = false;
  // The fill of an item in a state (selected, hot or plain) and the colour of its text.
  void DrawItemBackground(TCanvas& C, const TRect& Rect, TListItemState State) const;
  TColor ItemTextColor(TListItemState State) const;
  TNotifyEvent OnChange;

  void SetBounds(const TRect& R) override;
  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseLeave() override;
  void DblClick(const TMouseEvent& E) override;
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;
  bool KeyDown(int Key, TShiftState Shift) override;

private:
  bool Scrolls() const;
  int ColumnWidth() const;
  int ColumnCount() const;  // columns the items fill
  void EnsureVisible(int I);
  void PaintScrollMark(TCanvas& C);
  int FItemIndex = -1, FTop = 0, FHotItem = -1;
};
