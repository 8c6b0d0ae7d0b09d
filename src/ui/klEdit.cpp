/*
 * Implements a single-line editor over a UTF-32 buffer. The caret and an anchor mark the two ends
 * of the selection, and FScroll is a horizontal scroll in pixels. Every edit goes through
 * ReplaceSelection, which drops control characters, applies the FilterChar hook, enforces
 * MaxLength and then calls Changed to scroll, repaint and notify. Caret moves go through
 * MoveCaret. Pixel positions come from measuring prefixes of the text in Font, and Paint draws the
 * same line up to three times under different clips to colour the selected part.
 */
#include "klEdit.h"

#include "klSkin.h"
#include "klWindow.h"

TEdit::TEdit() {
  TabStop = true;
  Cursor = TCursor::IBeam;
}

std::string TEdit::Text() const { return CodepointsToUtf8(FText); }

void TEdit::SetText(const std::string& T) {
  std::u32string New = Utf8ToCodepoints(T);
  // The text is cut to MaxLength codepoints before the comparison, so setting the same text again
  // fires no OnChange. The selection collapses onto the clamped caret.
  if (MaxLength > 0 && int(New.size()) > MaxLength) New.resize(size_t(MaxLength));
  if (New == FText) return;
  FText = std::move(New);
  FCaret = FAnchor = std::min(FCaret, int(FText.size()));
  FScroll = 0;
  Changed();
}

std::string TEdit::SelText() const { return CodepointsToUtf8(FText.substr(size_t(SelStart()), size_t(SelLength()))); }

// A negative Length leaves the caret before the anchor. Both ends are clamped to 0..N.
void TEdit::Select(int Start, int Length) {
  int N = int(FText.size());
  FAnchor = std::clamp(Start, 0, N);
  FCaret = std::clamp(Start + Length, 0, N);
  ScrollToCaret();
  Invalidate();
}

TRect TEdit::TextBox() const { return ClientRect().Inflate(-4); }

int TEdit::Offset(int Index) const {
  // Measures the whole prefix, so each call costs time in proportion to Index.
  return MeasureText(Font, CodepointsToUtf8(FText.substr(0, size_t(std::clamp(Index, 0, int(FText.size()))))));
}

// Finds the nearest character boundary by testing every boundary, so a click costs a quadratic
// number of measurements. Ties go to the earlier index. For example, with offsets 0, 7 and 14 and
// Local 10, the distances are 10, 3 and 4, which gives index 1.
int TEdit::PositionAt(int X) const {
  int Local = X - TextBox().X + FScroll;
  int Best = 0, BestD = 1 << 30;
  for (int I = 0; I <= int(FText.size()); ++I) {
    int D = std::abs(Offset(I) - Local);
    if (D < BestD) { Best = I; BestD = D; }
  }
  return Best;
}

void TEdit::ScrollToCaret() {
  int W = TextBox().W, X = Offset(FCaret);
  // First keeps the caret inside the visible range FScroll..FScroll+W-1, then limits the scroll to
  // what the text needs. For example, text 80 px wide in a box 50 px wide can scroll at most 31
  // px, and text narrower than the box never scrolls.
  if (X - FScroll > W - 1) FScroll = X - W + 1;
  if (X - FScroll < 0) FScroll = X;
  FScroll = std::max(0, std::min(FScroll, std::max(0, Offset(int(FText.size())) - W + 1)));
}

void TEdit::MoveCaret(int To, bool Extend) {
  FCaret = std::clamp(To, 0, int(FText.size()));
  if (!Extend) FAnchor = FCaret;
  ScrollToCaret();
  Invalidate();
}

void TEdit::Changed() {
  ScrollToCaret();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TEdit::ReplaceSelection(const std::string& T) {
  if (ReadOnly) return;
  std::u32string In;
  // Control characters are dropped before the hook sees them. FilterChar may rewrite Ch, and a
  // character rewritten to 0 is dropped.
  for (char32_t Ch : Utf8ToCodepoints(T)) {
    if (Ch < 32 || Ch == 127) continue;
    if (FilterChar(Ch) && Ch != 0) In += Ch;
  }
  int Start = SelStart(), Len = SelLength();
  if (MaxLength > 0) {
    // Room is what the text can take once the selection is removed. For example, with MaxLength
    // 10, a text of 8 and a selection of 2, Room is 4.
    int Room = MaxLength - (int(FText.size()) - Len);
    if (Room < int(In.size())) In.resize(size_t(std::max(Room, 0)));
  }
  // Nothing to insert over an empty selection means no change, so OnChange stays silent.
  if (In.empty() && Len == 0) return;
  FText.replace(size_t(Start), size_t(Len), In);
  FCaret = FAnchor = Start + int(In.size());
  Changed();
}

void TEdit::CopyToClipboard() {
  if (SelLength() > 0) Platform().SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
  // A read-only field does not cut, so the clipboard is left untouched as well.
  if (ReadOnly || SelLength() == 0) return;
  CopyToClipboard();
  ReplaceSelection("");
}

void TEdit::PasteFromClipboard() { ReplaceSelection(Platform().ClipboardText()); }

bool TEdit::FilterKey(int&, TShiftState) { return true; }
bool TEdit::FilterChar(char32_t&) { return true; }

bool TEdit::KeyDown(int Key, TShiftState Shift) {
  // A refused key counts as handled, so it goes no further. FilterKey may also rewrite Key before
  // the switch below.
  if (!FilterKey(Key, Shift)) return true;
  bool Ext = Shift & ssShift, Ctrl = Shift & ssCtrl;
  switch (Key) {
    // With a selection and no Shift, Left and Right collapse the selection to its near edge
    // instead of stepping.
    case vk::Left: MoveCaret(!Ext && SelLength() ? SelStart() : FCaret - 1, Ext); return true;
    case vk::Right: MoveCaret(!Ext && SelLength() ? SelStart() + SelLength() : FCaret + 1, Ext); return true;
    case vk::Home: MoveCaret(0, Ext); return true;
    case vk::End: MoveCaret(int(FText.size()), Ext); return true;
    case vk::Back:
      if (ReadOnly) return true;
      // With no selection, Backspace first selects the character before the caret, and
      // ReplaceSelection then deletes it.
      if (SelLength() == 0 && FCaret > 0) FAnchor = FCaret - 1;
      ReplaceSelection("");
      return true;
    case vk::Delete:
      // Shift+Delete cuts, Ctrl+Insert copies and Shift+Insert pastes.
      if (Ext) { CutToClipboard(); return true; }
      if (ReadOnly) return true;
      if (SelLength() == 0 && FCaret < int(FText.size())) FAnchor = FCaret + 1;
      ReplaceSelection("");
      return true;
    case vk::Insert:
      if (Ctrl) CopyToClipboard();
      else if (Ext) PasteFromClipboard();
      return true;
    default: break;
  }
  // Ctrl combined with Alt is excluded from these shortcuts.
  if (Ctrl && !(Shift & ssAlt)) {
    switch (Key) {
      case 'A': SelectAll(); return true;
      case 'C': CopyToClipboard(); return true;
      case 'X': CutToClipboard(); return true;
      case 'V': PasteFromClipboard(); return true;
      default: break;
    }
  }
  return false;
}

bool TEdit::KeyChar(char32_t Ch) {
  // Control characters and typing into a read-only field are reported as not handled.
  if (Ch < 32 || Ch == 127 || ReadOnly) return false;
  ReplaceSelection(CodepointsToUtf8(std::u32string(1, Ch)));
  return true;
}

void TEdit::MouseDown(const TMouseEvent& E) {
  if (E.Button == TMouseButton::Left) {
    // Shift+click extends the selection from the existing anchor.
    MoveCaret(PositionAt(E.X), E.Shift & ssShift);
    FDragging = true;
  }
  TWidget::MouseDown(E);
}

void TEdit::MouseMove(const TMouseEvent& E) {
  if (FDragging) MoveCaret(PositionAt(E.X), true);
  TWidget::MouseMove(E);
}

void TEdit::MouseUp(const TMouseEvent& E) {
  FDragging = false;
  TWidget::MouseUp(E);
}

void TEdit::DblClick(const TMouseEvent& E) {
  SelectAll();
  TWidget::DblClick(E);
}

void TEdit::FocusChanged(bool Got) {
  // Gaining focus selects everything, and losing it collapses the selection onto the caret.
  if (Got) SelectAll();
  else FAnchor = FCaret;
  TWidget::FocusChanged(Got);
}

void TEdit::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  bool On = Usable();
  // A Color with alpha 0 means the skin colour is used, which differs for disabled or read-only
  // fields.
  TColor Bg = ColorA(Color) ? Color : SkinColor(On && !ReadOnly ? R::EditBackground : R::ButtonFaceDisabled);
  C.FillRoundRect(B, 3, Bg);
  C.StrokeRoundRect(B, 3, 1, SkinColor(Focused() ? R::EditBorderFocused : R::EditBorder));
  TRect T = TextBox();
  C.Save();
  C.ClipRect(T);
  std::string All = CodepointsToUtf8(FText);
  int Shift = 0;
  // Alignment applies only while unfocused. When focused the text starts at the left so it can
  // scroll with the caret, and text wider than the box also starts at the left.
  if (Alignment != TTextAlign::Left && !Focused()) {
    int W = MeasureText(Font, All);
    Shift = Alignment == TTextAlign::Center ? (T.W - W) / 2 : T.W - W;
    Shift = std::max(Shift, 0);
  }
  int X0 = T.X - FScroll + Shift;
  if (Focused() && SelLength() > 0) {
    int L = X0 + Offset(SelStart()), Rt = X0 + Offset(SelStart() + SelLength());
    C.FillRect({L, T.Y, Rt - L, T.H}, SkinColor(R::Selection));
  }
  // Selected text in its own colour: the line is drawn once per part, each part clipped.
  bool Sel = Focused() && SelLength() > 0;
  // With no selection, L and Rt both sit at the right edge, so the first part covers the whole box
  // and the other two are empty and skipped.
  int L = Sel ? X0 + Offset(SelStart()) : T.Right(), Rt = Sel ? X0 + Offset(SelStart() + SelLength()) : T.Right();
  const std::pair<TRect, TColor> Parts[] = {
      {{T.X, T.Y, L - T.X, T.H}, SkinColor(On ? R::EditText : R::DisabledText)},
      {{L, T.Y, Rt - L, T.H}, SkinColor(R::SelectionText)},
      {{Rt, T.Y, T.Right() - Rt, T.H}, SkinColor(On ? R::EditText : R::DisabledText)}};
  for (auto& [Clip, Col] : Parts) {
    if (Clip.Empty()) continue;
    C.Save();
    C.ClipRect(Clip);
    // The huge box width stops DrawTextIn from clipping the text itself, so only the part's clip
    // cuts it.
    DrawTextIn(C, Font, All, {X0, T.Y, 1 << 20, T.H}, Col);
    C.Restore();
  }
  if (Focused() && !ReadOnly) {
    TFontMetrics M = FontMetrics(Font);
    // The caret is ascent plus descent tall and centred vertically in the text box.
    int H = M.Ascent + M.Descent, Y = T.Y + (T.H - H) / 2;
    C.FillRect({X0 + Offset(FCaret), Y, 1, H}, SkinColor(R::EditText));
  }
  C.Restore();
}
