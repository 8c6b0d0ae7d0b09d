// A single-line edit field: caret, selection by mouse and Shift+keys, clipboard, maximum length,
// and two hooks through which a subclass rewrites or refuses keys before they edit.
#pragma once
#include "klFont.h"
#include "klWidget.h"

class TEdit : public TWidget {
public:
  TEdit();
  std::string Text() const;
  void SetText(const std::string& T);
  int MaxLength = 0;  // characters; 0 is no limit
  bool ReadOnly = false;
  TFont Font;
  TTextAlign Alignment = TTextAlign::Left;
  TColor Color = 0;  // background; with alpha 0 the skin's edit colour
  // Selection in characters.
  int SelStart() const { return std::min(FCaret, FAnchor); }
  int SelLength() const { return std::abs(FCaret - FAnchor); }
  std::string SelText() const;
  void Select(int Start, int Length);
  void SelectAll() { Select(0, int(FText.size())); }
  int CaretPos() const { return FCaret; }
  // Replaces the selection as typing would (hooks and limits apply).
  void ReplaceSelection(const std::string& T);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  TNotifyEvent OnChange;

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  void DblClick(const TMouseEvent& E) override;
  bool KeyDown(int Key, TShiftState Shift) override;
  bool KeyChar(char32_t Ch) override;
  void FocusChanged(bool Got) override;
  bool WantsChars() const override { return true; }

protected:
  // Hooks: change Key/Ch, or return false to refuse it, before the field acts on it.
  virtual bool FilterKey(int& Key, TShiftState Shift);
  virtual bool FilterChar(char32_t& Ch);
  virtual TRect TextBox() const;

private:
  int PositionAt(int X) const;
  int Offset(int Index) const;
  void MoveCaret(int To, bool Extend);
  void ScrollToCaret();
  void Changed();
  std::u32string FText;
  int FCaret = 0, FAnchor = 0, FScroll = 0;
  bool FDragging = false;
};
