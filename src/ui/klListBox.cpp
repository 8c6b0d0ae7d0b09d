/*
 * Lays out and drives TListBox: FItemIndex is the selection (-1 for none), FTop the first item
 * shown and FHotItem the item under the mouse. With Columns at 0 the items form one column
 * scrolled by rows. Above 0 they run down column after column and scroll a whole column at a time.
 * RowsPerColumn feeds everything else: page size, column width, hit testing, item rectangles and
 * scroll limits. Selection changes go SetItemIndex → EnsureVisible → SetTopIndex, which clamps and
 * repaints; after editing Items directly, ItemsChanged must be called.
 */
#include "klListBox.h"

#include "klSkin.h"

namespace {
constexpr int kMark = 6;  // the thin scroll mark along the right (rows) or bottom (columns) edge
}

TListBox::TListBox() { TabStop = true; }

// A selection past the new end becomes -1 without firing OnChange, and SetTopIndex(FTop) re-clamps
// the scroll position to the new count.
void TListBox::ItemsChanged() {
  if (FItemIndex >= int(Items.size())) FItemIndex = -1;
  SetTopIndex(FTop);
  Invalidate();
}

void TListBox::SetItemIndex(int I) {
  // With no items the range is -1..-1, so any request deselects.
  I = std::clamp(I, -1, int(Items.size()) - 1);
  if (I == FItemIndex) return;
  FItemIndex = I;
  EnsureVisible(I);
  Invalidate();
  // OnChange fires only on a real change, after the view has scrolled to the item.
  if (OnChange) OnChange(this);
}

int TListBox::RowsPerColumn() const {
  int H = std::max(ItemHeight, 1);
  // Two pixels go to the border and at least one row is kept: a height of 102 with ItemHeight 20
  // gives 5 rows; with 3 columns and 20 items, more than 15, it drops to (102 - 2 - 6) / 20 = 4.
  int Rows = std::max(1, (Height() - 2) / H);
  // Columns that scroll give up the bottom edge to the scroll mark.
  if (Columns > 0 && int(Items.size()) > Rows * Columns) Rows = std::max(1, (Height() - 2 - kMark) / H);
  return Rows;
}

int TListBox::PageItems() const { return RowsPerColumn() * std::max(Columns, 1); }

bool TListBox::Scrolls() const { return int(Items.size()) > PageItems(); }

int TListBox::ColumnWidth() const {
  if (Columns > 0) return (Width() - 2) / Columns;
  // One column loses the scroll mark's strip only while it scrolls.
  return Width() - 2 - (Scrolls() ? kMark : 0);
}

int TListBox::ColumnCount() const {
  int Rows = RowsPerColumn();
  // Ceiling division: 20 items in columns of 4 fill 5 columns.
  return (int(Items.size()) + Rows - 1) / Rows;
}

void TListBox::SetTopIndex(int I) {
  int Max;
  if (Columns > 0) {
    int Rows = RowsPerColumn();
    // A column start is rounded down to, and the limit is the start of the last full page of
    // columns: 20 items, 4 rows and 3 columns give Max (5 - 3) * 4 = 8, so a request for 10
    // becomes 8.
    I = std::max(I, 0) / Rows * Rows;  // whole columns only
    Max = std::max(0, ColumnCount() - Columns) * Rows;
  } else {
    // In one column the last page stays full: the top never passes Items.size() minus the rows
    // shown.
    Max = std::max(0, int(Items.size()) - RowsPerColumn());
  }
  I = std::clamp(I, 0, Max);
  if (I == FTop) return;
  FTop = I;
  Invalidate();
}

void TListBox::SetBounds(const TRect& R) {
  TWidget::SetBounds(R);
  // Another height gives columns of another length: the first one shown starts a column again.
  if (Columns > 0) {
    SetTopIndex(FTop);
    EnsureVisible(FItemIndex);
  }
}

void TListBox::EnsureVisible(int I) {
  if (I < 0) return;
  int Rows = RowsPerColumn();
  if (Columns > 0) {
    // Scrolls only when I's column is off screen, by whole columns: 4 rows, 3 columns, FTop 0 and
    // I = 13 give column 3, so the top becomes 4 and columns 1 to 3 show.
    int Col = I / Rows, First = FTop / Rows;
    if (Col < First) SetTopIndex(Col * Rows);
    else if (Col >= First + Columns) SetTopIndex((Col - Columns + 1) * Rows);
    return;
  }
  if (I < FTop) SetTopIndex(I);
  else if (I >= FTop + Rows) SetTopIndex(I - Rows + 1);
}

int TListBox::ItemAt(int Y) const {
  if (Y < 1) return -1;
  int I = FTop + (Y - 1) / std::max(ItemHeight, 1);
  return I < int(Items.size()) ? I : -1;
}

int TListBox::ItemAt(int X, int Y) const {
  if (Columns <= 0) return ItemAt(Y);
  if (X < 1 || Y < 1) return -1;
  // The 1-pixel border is skipped, and positions past the last column or in the scroll mark's
  // strip below the last row give -1.
  int Col = (X - 1) / std::max(ColumnWidth(), 1), Row = (Y - 1) / std::max(ItemHeight, 1);
  int Rows = RowsPerColumn();
  if (Col >= Columns || Row >= Rows) return -1;
  int I = FTop + Col * Rows + Row;
  return I < int(Items.size()) ? I : -1;
}

TRect TListBox::ItemRect(int I) const {
  int Rel = I - FTop;
  if (I < 0 || I >= int(Items.size()) || Rel < 0) return {};
  if (Columns > 0) {
    int Rows = RowsPerColumn(), W = ColumnWidth();
    if (Rel >= PageItems()) return {};
    // Rel / Rows picks the column and Rel % Rows the row: with 4 rows, FTop 4 and I = 10 the item
    // is in column 1, row 2.
    return {1 + Rel / Rows * W, 1 + Rel % Rows * ItemHeight, W, ItemHeight};
  }
  // One column shows the part of a row that fits as well.
  if (Rel * ItemHeight >= Height()) return {};
  return {1, 1 + Rel * ItemHeight, ColumnWidth(), ItemHeight};
}

void TListBox::DrawItemBackground(TCanvas& C, const TRect& Rect, TListItemState S) const {
  using R = TSkinRole;
  // The selection colour needs focus; an unfocused selection shows in the hot colour, inset by a
  // pixel.
  if (S.Selected) C.FillRoundRect(Rect.Inflate(-1), 2, SkinColor(Focused() ? R::ListSelection : R::ListHot));
  else if (S.Hot) C.FillRoundRect(Rect.Inflate(-1), 2, SkinColor(R::ListHot));
}

TColor TListBox::ItemTextColor(TListItemState S) const {
  return SkinColor(S.Selected && Focused() ? TSkinRole::ListSelectionText : TSkinRole::ListText);
}

void TListBox::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  C.FillRoundRect(B, 3, SkinColor(R::ListBackground));
  C.Save();
  // Clipped to inside the border, so a partly shown last row cannot cover it; the border is
  // stroked after Restore.
  C.ClipRect(B.Inflate(-1));
  for (int I = FTop; I < int(Items.size()); ++I) {
    TRect Row = ItemRect(I);
    // Items past the visible area give an empty rectangle, which ends the loop.
    if (Row.Empty()) break;
    TListItemState S{I == FItemIndex, I == FHotItem, Focused() && I == FItemIndex};
    if (!OwnerDraw || !OnDrawItem) {
      DrawItemBackground(C, Row, S);
      DrawTextIn(C, Font, Items[size_t(I)], {Row.X + 6, Row.Y, Row.W - 12, Row.H}, ItemTextColor(S));
    }
    if (OnDrawItem) OnDrawItem(this, C, I, Row, S);
  }
  if (Scrolls()) PaintScrollMark(C);
  C.Restore();
  C.StrokeRoundRect(B, 3, 1, SkinColor(Focused() ? R::EditBorderFocused : R::ListBorder));
}

void TListBox::PaintScrollMark(TCanvas& C) {
  TColor Mark = WithAlpha(SkinColor(TSkinRole::ListText), 90);
  TRect B = ClientRect();
  if (Columns > 0) {
    int Track = B.W - 4, Cols = ColumnCount(), First = FTop / RowsPerColumn();
    int ThumbW = std::max(12, Track * Columns / std::max(Cols, 1));
    // Both thumbs are sized to the visible share, at least 12 pixels, and placed in proportion to
    // the top; the max(1, …) guards keep the divisions off zero.
    int ThumbX = 2 + (Track - ThumbW) * First / std::max(1, Cols - Columns);
    C.FillRoundRect(ThumbX, B.H - kMark, ThumbW, 4, 2, Mark);
    return;
  }
  int Track = B.H - 4, Rows = int(Items.size());
  // For a height of 104 with 20 items in 5 rows: track 100, thumb max(12, 25) = 25, and at the
  // last top of 15 it sits at 2 + 75 = 77, ending at the track's end.
  int ThumbH = std::max(12, Track * RowsPerColumn() / Rows);
  int ThumbY = 2 + (Track - ThumbH) * FTop / std::max(1, Rows - RowsPerColumn());
  C.FillRoundRect(B.W - kMark, ThumbY, 4, ThumbH, 2, Mark);
}

void TListBox::MouseDown(const TMouseEvent& E) {
  // Both buttons select: a right click picks the item its menu is about.
  int I = ItemAt(E.X, E.Y);
  if (I >= 0) SetItemIndex(I);
  TWidget::MouseDown(E);
  // Selection happens before the base handler sees the press; only a left press on an item counts
  // as a click.
  if (E.Button == TMouseButton::Left && I >= 0) Click();
}

void TListBox::MouseMove(const TMouseEvent& E) {
  int I = ItemAt(E.X, E.Y);
  // Repaints only when the hot item actually changes.
  if (I != FHotItem) {
    FHotItem = I;
    Invalidate();
  }
  TWidget::MouseMove(E);
}

void TListBox::MouseLeave() {
  FHotItem = -1;
  TWidget::MouseLeave();
}

void TListBox::DblClick(const TMouseEvent& E) {
  // A double click between or below items is swallowed.
  if (ItemAt(E.X, E.Y) >= 0) TWidget::DblClick(E);
}

bool TListBox::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  // The base handler gets the wheel first; a positive Delta scrolls toward the first item.
  if (TWidget::MouseWheel(Delta, Shift, Pos)) return true;
  if (Columns > 0) {
    // A column a notch, and at least one for a finer wheel.
    int Steps = Delta / 120;
    if (Steps == 0) Steps = Delta > 0 ? 1 : Delta < 0 ? -1 : 0;
    SetTopIndex(FTop - Steps * RowsPerColumn());
    return true;
  }
  // One column moves a row per 40 units, 3 rows for a 120-unit notch; under 40 it does not move.
  SetTopIndex(FTop - Delta / 40);
  return true;
}

bool TListBox::KeyDown(int Key, TShiftState) {
  int N = int(Items.size());
  if (N == 0) return false;
  int Page = PageItems();
  int Rows = RowsPerColumn();
  switch (Key) {
    // From no selection both Up and Down land on item 0.
    case vk::Up: SetItemIndex(std::max(FItemIndex - 1, 0)); return true;
    case vk::Down: SetItemIndex(std::min(FItemIndex + 1, N - 1)); return true;
    case vk::Home: SetItemIndex(0); return true;
    case vk::End: SetItemIndex(N - 1); return true;
    case vk::Prior: SetItemIndex(std::max(FItemIndex - Page, 0)); return true;
    case vk::Next: SetItemIndex(std::min(FItemIndex + Page, N - 1)); return true;
    default: break;
  }
  if (Columns > 0 && Key == vk::Left) {
    SetItemIndex(std::max(FItemIndex - Rows, 0));
    return true;
  }
  if (Columns > 0 && Key == vk::Right) {
    // Left and Right move a whole column in the column layout only; Right from no selection goes
    // to the first item.
    SetItemIndex(std::min(FItemIndex < 0 ? 0 : FItemIndex + Rows, N - 1));
    return true;
  }
  // Unhandled keys return false, so they can go elsewhere; an empty list handles none.
  return false;
}
