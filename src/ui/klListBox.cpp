#include "klListBox.h"

#include "klSkin.h"

TListBox::TListBox() { TabStop = true; }

void TListBox::ItemsChanged() {
  if (FItemIndex >= int(Items.size())) FItemIndex = -1;
  SetTopIndex(FTop);
  Invalidate();
}

void TListBox::SetItemIndex(int I) {
  I = std::clamp(I, -1, int(Items.size()) - 1);
  if (I == FItemIndex) return;
  FItemIndex = I;
  EnsureVisible(I);
  Invalidate();
  if (OnChange) OnChange(this);
}

void TListBox::SetTopIndex(int I) {
  int Max = std::max(0, int(Items.size()) - VisibleRows());
  I = std::clamp(I, 0, Max);
  if (I == FTop) return;
  FTop = I;
  Invalidate();
}

void TListBox::EnsureVisible(int I) {
  if (I < 0) return;
  if (I < FTop) SetTopIndex(I);
  else if (I >= FTop + VisibleRows()) SetTopIndex(I - VisibleRows() + 1);
}

int TListBox::ItemAt(int Y) const {
  if (Y < 1) return -1;
  int I = FTop + (Y - 1) / std::max(ItemHeight, 1);
  return I < int(Items.size()) ? I : -1;
}

void TListBox::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  C.FillRoundRect(B, 3, SkinColor(R::ListBackground));
  C.Save();
  C.ClipRect(B.Inflate(-1));
  bool Scroll = int(Items.size()) > VisibleRows();
  int W = B.W - 2 - (Scroll ? 6 : 0);
  for (int I = FTop; I < int(Items.size()) && (I - FTop) * ItemHeight < B.H; ++I) {
    TRect Row{1, 1 + (I - FTop) * ItemHeight, W, ItemHeight};
    TListItemState S{I == FItemIndex, I == FHotItem, Focused() && I == FItemIndex};
    if (S.Selected) C.FillRoundRect(Row.Inflate(-1), 2, SkinColor(Focused() ? R::ListSelection : R::ListHot));
    else if (S.Hot) C.FillRoundRect(Row.Inflate(-1), 2, SkinColor(R::ListHot));
    TColor Text = SkinColor(S.Selected && Focused() ? R::ListSelectionText : R::ListText);
    DrawTextIn(C, Font, Items[size_t(I)], {Row.X + 6, Row.Y, Row.W - 12, Row.H}, Text);
    if (OnDrawItem) OnDrawItem(this, C, I, Row, S);
  }
  if (Scroll) {
    int Track = B.H - 4, Rows = int(Items.size());
    int ThumbH = std::max(12, Track * VisibleRows() / Rows);
    int ThumbY = 2 + (Track - ThumbH) * FTop / std::max(1, Rows - VisibleRows());
    C.FillRoundRect(B.W - 6, ThumbY, 4, ThumbH, 2, WithAlpha(SkinColor(R::ListText), 90));
  }
  C.Restore();
  C.StrokeRoundRect(B, 3, 1, SkinColor(Focused() ? R::EditBorderFocused : R::ListBorder));
}

void TListBox::MouseDown(const TMouseEvent& E) {
  // Both buttons select: a right click picks the item its menu is about.
  int I = ItemAt(E.Y);
  if (I >= 0) SetItemIndex(I);
  TWidget::MouseDown(E);
  if (E.Button == TMouseButton::Left && I >= 0) Click();
}

void TListBox::MouseMove(const TMouseEvent& E) {
  int I = ItemAt(E.Y);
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
  if (ItemAt(E.Y) >= 0) TWidget::DblClick(E);
}

bool TListBox::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  if (TWidget::MouseWheel(Delta, Shift, Pos)) return true;
  SetTopIndex(FTop - Delta / 40);
  return true;
}

bool TListBox::KeyDown(int Key, TShiftState) {
  int N = int(Items.size());
  if (N == 0) return false;
  switch (Key) {
    case vk::Up: SetItemIndex(std::max(FItemIndex - 1, 0)); return true;
    case vk::Down: SetItemIndex(std::min(FItemIndex + 1, N - 1)); return true;
    case vk::Home: SetItemIndex(0); return true;
    case vk::End: SetItemIndex(N - 1); return true;
    case vk::Prior: SetItemIndex(std::max(FItemIndex - VisibleRows(), 0)); return true;
    case vk::Next: SetItemIndex(std::min(FItemIndex + VisibleRows(), N - 1)); return true;
    default: return false;
  }
}
