/*
 * Turns a text edit into a fixed-format number entry. The text takes the form Format writes: an
 * optional minus, an integer part of at least one digit and, when Decimals is above 0, the
 * separator and exactly that many digits. Keys, pastes, cuts and deletions all go through KeyPress
 * and DeleteOne, which keep that form by overwriting decimals in place, replacing a lone leading
 * zero and refilling deletions with zeros. Each text change raises OnChange unless suppressed, and
 * raises OnValidChange when the value lies within MinValue..MaxValue. Leaving the box clamps the
 * value when limits are active.
 */
#include "klNumericEdit.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "klCommon.h"
#include "klSkin.h"

TklNumericEdit::TklNumericEdit() {
  Alignment = TTextAlign::Right;
  // The base reports raw text changes; the box turns them into its own two events.
  TEdit::OnChange = [this](TWidget*) { TextChanged(); };
  SetBounds({0, 0, 73, 24});
  SetText(Format(0));
}

std::string TklNumericEdit::Format(double X) const {
  double Scale = std::pow(10.0, FDecimals);
  double R = std::round(X * Scale) / Scale;  // halves away from zero
  if (R == 0) R = 0;                         // no "-0.00" from rounding
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*f", FDecimals, R);
  std::string S = Buf;
  // The only '.' snprintf writes is the decimal point, which is replaced by DecimalSeparator;
  // Value does the reverse.
  if (size_t Dot = S.find('.'); Dot != std::string::npos) S[Dot] = DecimalSeparator;
  return S;
}

double TklNumericEdit::Value() const {
  std::string S = Text();
  for (char& C : S)
    if (C == DecimalSeparator) C = '.';
  double V = 0;
  auto [End, Err] = std::from_chars(S.data(), S.data() + S.size(), V);
  // Any text from_chars cannot read in full, an empty text or trailing characters included, reads
  // as 0.
  if (Err != std::errc() || End != S.data() + S.size()) return 0;
  return V;
}

void TklNumericEdit::SetValue(double X) { SetText(Format(X)); }

void TklNumericEdit::SetDecimals(int N) {
  if (N < 0 && N != FDecimals) N = 0;
  // Decimals are capped at 9. The current value, clamped when limits are active, is rewritten in
  // the new format without OnChange, though OnValidChange can still fire.
  N = std::min(N, 9);
  double V = Value();
  if (LimitsActive()) V = std::clamp(V, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
  FDecimals = N;
  bool Was = FSuppressChange;
  FSuppressChange = true;
  SetValue(V);
  FSuppressChange = Was;
}

void TklNumericEdit::TextChanged() {
  if (!FSuppressChange && OnChange) OnChange(this);
  double V = Value();
  // OnValidChange follows every text change, suppressed or not, when the value lies within
  // MinValue..MaxValue inclusive.
  if (V >= MinValue && V <= MaxValue && OnValidChange) OnValidChange(this);
}

// Used after a suppressed multi-step edit to raise both events once, whatever FSuppressChange
// holds.
void TklNumericEdit::RaiseChangeEvents() {
  if (OnChange) OnChange(this);
  double V = Value();
  if (V >= MinValue && V <= MaxValue && OnValidChange) OnValidChange(this);
}

void TklNumericEdit::SetReadOnly(bool B) {
  ReadOnly = B;
  // Before Loaded the colour is left alone. Afterwards a read-only or disabled box shows the
  // button face colour, and otherwise the colour it had at Loaded.
  if (FLoaded) Color = (ReadOnly || !Enabled()) ? SkinColor(TSkinRole::clBtnFace) : FLoadedColor;
  Invalidate();
}

void TklNumericEdit::SetEnabled(bool E) {
  TEdit::SetEnabled(E);
  if (FLoaded) Color = (ReadOnly || !Enabled()) ? SkinColor(TSkinRole::clBtnFace) : FLoadedColor;
}

void TklNumericEdit::Loaded() {
  FLoaded = true;
  FLoadedColor = Color;
}

void TklNumericEdit::SetBounds(const TRect& R) {
  // Never shorter than its text with the margins a bordered edit needs.
  int Own = FontMetrics(Font).Ascent + FontMetrics(Font).Descent;
  TFontMetrics Sys = FontMetrics(TFont{"Tahoma", 11, false});
  // Example: an own font of 16 pixels and a system font of 13 give 13 / 4 + 16 + 4 + 2 = 25 pixels
  // as the minimum height.
  int MinH = std::min(Sys.Ascent + Sys.Descent, Own) / 4 + Own + 4 * 1 + 2;
  TRect B = R;
  B.H = std::max(B.H, MinH);
  TEdit::SetBounds(B);
}

void TklNumericEdit::Commit(const std::string& T, int Caret) {
  SetText(T);
  Select(Caret, 0);
}

// One character removed without breaking the form: decimals shift left and gain a trailing 0,
// the separator stays, and the integer part keeps at least one digit.
void TklNumericEdit::DeleteOne(bool Forward) {
  std::string S = Text();
  int L = int(S.size()), D = FDecimals, P = CaretPos();
  // B is the 1-based position of the character to remove: the one after the caret for Delete, the
  // one before it for Backspace. Nothing happens at either end of the text.
  int B = Forward ? P + 1 : P;
  if (B == 0 || B == L + 1) return;
  auto IntegerPart = [&](int IntLen) {
    // Removing the only integer digit, alone or after a minus, turns it into 0 instead, so "-5.20"
    // becomes "-0.20" and "5" becomes "0".
    if (B == 2 && IntLen == 2 && S[0] == '-') {
      S[1] = '0';
      Commit(S, 1);
    } else if (B == 1 && IntLen == 1) {
      S[0] = '0';
      Commit(S, 1);
    } else {
      S.erase(size_t(B - 1), 1);
      Commit(S, B - 1);
    }
  };
  if (D > 0) {
    // In the decimals the digit is removed and a 0 appended, so the count stays the same: deleting
    // the 2 of "1.25" gives "1.50".
    if (B > L - D) {
      S.erase(size_t(B - 1), 1);
      S += '0';
      Commit(S, B - 1);
    } else if (B == L - D) {
      Select(Forward ? L - D : L - D - 1, 0);
    } else {
      // The integer part's length counts the minus but not the separator.
      IntegerPart(L - D - 1);
    }
  } else {
    IntegerPart(L);
  }
}

void TklNumericEdit::DeleteSelection() {
  int N = SelLength();
  if (N == 0) return;
  int End = SelStart() + N;
  FSuppressChange = true;
  Select(End, 0);
  // The caret goes to the end of the selection and Backspace is applied once per selected
  // character, so each removal follows DeleteOne's rules. OnChange is held until all are done,
  // then both events fire once.
  for (int I = 0; I < N; ++I) DeleteOne(false);
  FSuppressChange = false;
  RaiseChangeEvents();
}

bool TklNumericEdit::KeyDown(int Key, TShiftState Shift) {
  bool Ctrl = Shift & ssCtrl, Sh = Shift & ssShift;
  if (!ReadOnly) {
    if (Key == vk::Delete && Sh) {
      Cut();
      return true;
    }
    if (Key == vk::Delete) {
      if (SelLength() == 0) DeleteOne(true);
      else DeleteSelection();
      return true;
    }
    // The toolkit delivers Backspace as a key, not as a character: it goes the characters' way.
    if (Key == vk::Back) {
      KeyPress(8);
      return true;
    }
    if ((Ctrl && Key == 'V') || (Sh && Key == vk::Insert)) {
      Paste();
      return true;
    }
    if (Ctrl && Key == 'X') {
      Cut();
      return true;
    }
  }
  if (Ctrl && Key == 'A') {
    SelectAll();
    return true;
  }
  // Enter and Esc are left to the dialog's default and cancel buttons.
  return TEdit::KeyDown(Key, Shift);
}

bool TklNumericEdit::KeyChar(char32_t Ch) {
  // Enter and Esc are swallowed as characters so they never reach the edit.
  if (Ch == 13 || Ch == 27) return true;
  if (ReadOnly) return TEdit::KeyChar(Ch);
  KeyPress(Ch);
  return true;
}

void TklNumericEdit::KeyPress(char32_t K) {
  // 0 and the Ctrl+C, Ctrl+V and Ctrl+X control codes are ignored here; KeyDown handles those
  // keys.
  if (K == 0 || K == 3 || K == 22 || K == 24) return;
  const char32_t Sep = char32_t(DecimalSeparator);
  const bool Back = K == 8;
  // Typing the separator collapses any selection without deleting it, and further down moves the
  // caret to the start of the decimals.
  if (K == Sep) Select(SelStart(), 0);
  else if (SelLength() > 0) {
    DeleteSelection();
    // Backspace on a selection removes the selection and nothing more.
    if (Back) return;
  }
  std::string S = Text();
  const bool Neg = S.find('-') != std::string::npos;
  const bool Digit = K >= '0' && K <= '9';
  if (!Digit && K != '-' && !Back && K != Sep) return;
  int P = CaretPos(), L = int(S.size()), D = FDecimals;
  // A 0 typed at the very start is refused, so no leading zero can go in front of the number.
  if (P == 0 && K == '0') return;
  if (K == Sep && D == 0) return;
  if (K == '-') {
    // The minus sign toggles, but only when negative values are allowed, and the caret shifts with
    // it.
    if (MinValue < 0) {
      if (Neg) Commit(S.substr(1), std::max(P - 1, 0));
      else Commit("-" + S, P + 1);
    }
    return;
  }
  // At the end of a number with decimals there is no digit left to overwrite, so typing there does
  // nothing.
  if (P == L && !Back && K != Sep && D > 0) return;
  if (K == Sep) {
    Select(L - D, 0);
    return;
  }
  // The caret is never left in front of the minus sign.
  if (Neg && P == 0) {
    P = 1;
    Select(1, 0);
  }
  if (Back) {
    DeleteOne(false);
    return;
  }
  const char C = char(K);
  // A lone 0 in the integer part is replaced by the typed digit. With the caret after the 0,
  // typing 7 into "0.50" gives "7.50", and into "-0.50" gives "-7.50".
  if (P <= 2 && Neg && S.size() > 1 && S[1] == '0') {
    Commit(std::string("-") + C + S.substr(2), 2);
  } else if (P <= 1 && S[0] == '0') {
    Commit(C + S.substr(1), 1);
  } else if (D > 0 && P >= L - D) {
    S[size_t(P)] = C;
    Commit(S, P + 1);
  } else {
    TEdit::KeyChar(K);  // inserted at the caret, within the maximum length
  }
}

void TklNumericEdit::PasteText(const std::string& T) {
  if (ReadOnly) return;
  if (SelLength() > 0) DeleteSelection();
  // A paste is typed character by character, so anything KeyPress refuses, such as letters or
  // spaces, is dropped.
  for (char32_t Ch : Utf8ToCodepoints(T)) KeyPress(Ch);
}

void TklNumericEdit::Paste() { PasteText(Platform().ClipboardText()); }

void TklNumericEdit::Cut() {
  if (ReadOnly || SelLength() == 0) return;
  CopyToClipboard();
  DeleteSelection();
}

void TklNumericEdit::FocusChanged(bool Got) {
  if (Got) {
    // With AutoSelect off, the edit's own focus handling is skipped and only the widget's runs.
    if (AutoSelect) TEdit::FocusChanged(true);
    else TWidget::FocusChanged(true);
    return;
  }
  // On leaving, an out-of-range value is clamped to the nearer limit. OnInvalidEntry fires only if
  // the value still lies outside afterwards, as it does when MinValue is above MaxValue.
  if (LimitsActive()) {
    if (Value() < MinValue) SetValue(MinValue);
    if (Value() > MaxValue) SetValue(MaxValue);
    double V = Value();
    if ((V < MinValue || V > MaxValue) && OnInvalidEntry) OnInvalidEntry(this);
  }
  TEdit::FocusChanged(false);
}
