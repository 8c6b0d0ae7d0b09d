/*
 * Tests the numeric edit box inside a modal dialog laid out like the numeric input dialog. It
 * covers keyboard editing that keeps a fixed decimal form, selections, clipboard keys, value reads
 * and writes, the limits on decimals, change events, pulling the value into range on leaving,
 * Enter and Esc reaching the buttons, colours when read-only or disabled, and the maximum length.
 * The fixture shows the dialog with the box focused and attaches its counters only after setup, so
 * events raised while building are not counted. Set and Marked write and read the text with a bar
 * marking the caret.
 */
#include <gtest/gtest.h>

#include "klDesktop.h"
#include "klDialog.h"
#include "klButton.h"
#include "klHeadless.h"
#include "klNumericEdit.h"
#include "klSkin.h"

namespace {

// A dialog with the box and OK / Cancel buttons, as the numeric input dialog has them.
class NumericEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Carbon");
    D = std::make_unique<TDialog>("Number", 228, 104);
    E = D->Client()->Add<TklNumericEdit>();
    E->SetBounds({8, 28, 75, 24});
    auto* Ok = D->Client()->Add<TButton>("OK");
    Ok->SetBounds({57, 72, 80, 25});
    Ok->Default = true;
    Ok->ModalResult = TModalResult::OK;
    auto* Cancel = D->Client()->Add<TButton>("Cancel");
    Cancel->SetBounds({142, 72, 80, 25});
    Cancel->Cancel = true;
    Cancel->ModalResult = TModalResult::Cancel;
    E->Loaded();
    D->ShowModalOver(nullptr, [this](TModalResult R) { Result = R; });
    D->FocusWidget(E);
    E->OnChange = [this](TWidget*) { ++Changes; };
    E->OnValidChange = [this](TWidget*) { ++ValidChanges; };
  }
  void TearDown() override {
    if (D->IsOpen()) D->CloseNative();
    D.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  // Text and caret: "57|.00" puts the caret after 57.
  void Set(const std::string& Marked) {
    // The marked string must contain a bar; the bar's index becomes the caret position.
    size_t Bar = Marked.find('|');
    std::string T = Marked;
    T.erase(Bar, 1);
    E->SetText(T);
    // A zero-length selection at the bar places the caret there.
    E->Select(int(Bar), 0);
  }
  std::string Marked() const {
    std::string T = E->Text();
    T.insert(size_t(E->CaretPos()), "|");
    return T;
  }
  // Feeds keys: digits and signs typed, "<" Backspace, ">" Delete.
  void Keys(const std::string& K) {
    for (char C : K) {
      // Only "<" and ">" become keys. Every other character, including "x", "." and "-", is typed
      // as text.
      if (C == '<') P.Key(vk::Back);
      else if (C == '>') P.Key(vk::Delete);
      else P.Type(std::string(1, C));
    }
  }
  THeadlessPlatform P;
  std::unique_ptr<TDialog> D;
  TklNumericEdit* E = nullptr;
  TModalResult Result = TModalResult::None;
  int Changes = 0, ValidChanges = 0;
};

TEST_F(NumericEditTest, NewBoxShowsZeroWithTwoDecimals) {
  TklNumericEdit Fresh;
  EXPECT_EQ(Fresh.Text(), "0.00");
  EXPECT_EQ(Fresh.Width(), 73);
  EXPECT_EQ(Fresh.Alignment, TTextAlign::Right);
  // A fresh box reports this version string.
  EXPECT_EQ(Fresh.Version(), "1.00.08");
}

struct TKeyCase {
  int Decimals;
  double Min;
  std::string Before, Keys, After;
};

// Typing and deleting keep the fixed form; the bar marks the caret.
TEST_F(NumericEditTest, KeysKeepTheFixedForm) {
  // The minus key is accepted only when the minimum is negative; then it toggles the sign and the
  // caret stays after the same digits. A "." moves the caret past the separator, and the digits
  // that follow overwrite decimals.
  const TKeyCase Cases[] = {
      {2, 0, "|0.00", "5", "5|.00"},
      {2, 0, "|0.00", "57", "57|.00"},
      {2, 0, "57|.00", ".", "57.|00"},
      {2, 0, "57|.00", ".25", "57.25|"},
      {2, 0, "57|.00", ".253", "57.25|"},      // nothing after the last decimal
      {2, 0, "57.|25", "<", "57|.25"},         // Backspace before the first decimal: no deletion
      {2, 0, "57.|25", "<<", "5|.25"},
      {2, 0, "57.|25", "<<<", "0|.25"},
      {2, 0, "57.25|", "<", "57.2|0"},         // a deleted decimal leaves a trailing 0
      {2, 0, "5|7.25", ">", "5|.25"},
      {2, 0, "57|.25", ">", "57.|25"},         // Delete over the separator steps behind it
      {2, 0, "57.2|5", ">", "57.2|0"},
      {2, 0, "57.25|", ">", "57.25|"},
      {2, 0, "|0.00", "0", "|0.00"},           // no leading zero
      {2, 0, "12|.00", "x", "12|.00"},
      {2, 0, "12|.00", "-", "12|.00"},         // minus only with a negative minimum
      {2, -10, "12|.00", "-", "-12|.00"},
      {2, -10, "-12|.00", "-", "12|.00"},
      {2, -10, "|0.00", "-", "-|0.00"},
      {2, -10, "-|0.00", "7", "-7|.00"},
      {2, -10, "-7|.00", "<", "-|0.00"},
      {2, 0, "1.|50", "3", "1.3|0"},           // decimals are overwritten
      {0, 0, "12|", ".", "12|"},               // no separator without decimals
      {0, 0, "|0", "4", "4|"},
      {0, 0, "4|", "2", "42|"},
      {0, 0, "4|", "<", "0|"},
      {0, -5, "0|", "-", "-0|"},
      {0, -5, "-0|", "3", "-3|"},
      {0, 0, "42|", "<", "4|"},
  };
  for (const TKeyCase& C : Cases) {
    // Each case resets the decimals and limits, with the maximum at 100.
    E->SetDecimals(C.Decimals);
    E->MinValue = C.Min;
    E->MaxValue = 100;
    Set(C.Before);
    Keys(C.Keys);
    EXPECT_EQ(Marked(), C.After) << C.Before << " + " << C.Keys;
  }
}

TEST_F(NumericEditTest, SelectionIsDeletedByDeleteAndByTyping) {
  E->SetText("12.34");
  E->SelectAll();
  Changes = 0;
  // Delete on the whole of "12.34" leaves "0.00".
  P.Key(vk::Delete);
  EXPECT_EQ(E->Text(), "0.00");
  EXPECT_EQ(Changes, 1);  // once for the whole selection
  // A letter deletes the selection and is itself refused.
  E->SetText("12.34");
  // The selection "12" is removed by typing "a", which itself is refused, leaving "0.34".
  E->Select(0, 2);
  P.Type("a");
  EXPECT_EQ(E->Text(), "0.34");
  // Backspace on a selection removes exactly the selection.
  E->SetText("123.45");
  // Select(1, 2) covers "23" of "123.45", so Backspace leaves "1.45".
  E->Select(1, 2);
  P.Key(vk::Back);
  EXPECT_EQ(E->Text(), "1.45");
}

TEST_F(NumericEditTest, PasteAndCutFollowTheKeyRules) {
  P.SetClipboardText("12a3");
  E->SetText("0.00");
  E->SelectAll();
  // Pasting "12a3" over everything drops the letter and keeps 123, written as "123.00".
  P.Key('V', ssCtrl);
  EXPECT_EQ(E->Text(), "123.00");
  E->Select(0, 2);
  // Cutting the first two characters puts "12" on the clipboard and leaves "3.00".
  P.Key('X', ssCtrl);
  EXPECT_EQ(P.ClipboardText(), "12");
  EXPECT_EQ(E->Text(), "3.00");
  // Ctrl+A selects everything and types nothing.
  P.Key('A', ssCtrl);
  // A selection length of 4 covers all of "3.00".
  EXPECT_EQ(E->SelLength(), 4);
  EXPECT_EQ(E->Text(), "3.00");
}

TEST_F(NumericEditTest, ValueReadsAndWritesTheText) {
  E->SetValue(3.14159);
  EXPECT_EQ(E->Text(), "3.14");
  EXPECT_DOUBLE_EQ(E->Value(), 3.14);
  E->SetValue(0.125);
  // With two decimals, 0.125 gives "0.13", and -0.001 gives "0.00" with no minus sign.
  EXPECT_EQ(E->Text(), "0.13");  // halves away from zero
  E->SetValue(-0.001);
  EXPECT_EQ(E->Text(), "0.00");
  E->SetText("");
  EXPECT_EQ(E->Value(), 0);
  E->SetValue(250);  // no clamping on writing
  EXPECT_EQ(E->Text(), "250.00");
}

TEST_F(NumericEditTest, DecimalsAreLimitedAndRewriteTheText) {
  E->SetValue(1.5);
  Changes = 0;
  // Decimals are limited to 0..9. At 0, 1.5 is written as "2", and at 9 the text grows to nine
  // decimals.
  E->SetDecimals(-3);
  EXPECT_EQ(E->Decimals(), 0);
  EXPECT_EQ(E->Text(), "2");
  E->SetDecimals(12);
  EXPECT_EQ(E->Decimals(), 9);
  EXPECT_EQ(E->Text(), "2.000000000");
  EXPECT_EQ(Changes, 0);  // rewritten with OnChange held back
}

TEST_F(NumericEditTest, ChangeEventsAndValidChangeWithinLimits) {
  E->MinValue = 0;
  E->MaxValue = 100;
  Changes = ValidChanges = 0;
  E->SetValue(50);
  // 150 is above the maximum of 100, so it raises OnChange but not OnValidChange. Writing it a
  // second time changes no text and raises nothing.
  E->SetValue(150);
  E->SetValue(150);  // same text: no event
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(ValidChanges, 1);
}

struct TLeaveCase {
  double Min, Max;
  int Decimals;
  double Value;
  std::string After;
  bool Invalid;
};

TEST_F(NumericEditTest, LeavingPullsTheValueIntoRange) {
  const TLeaveCase Cases[] = {
      {0, 100, 2, 250, "100.00", false},
      {0, 100, 2, 50, "50.00", false},
      {10, 100, 0, 3, "10", false},
      {0.004, 1, 2, 0, "0.00", true},  // the minimum rounds to a value below itself
      {0, 0, 2, 250, "250.00", false},  // no limits
  };
  for (const TLeaveCase& C : Cases) {
    int Invalid = 0, Exits = 0;
    E->OnInvalidEntry = [&](TWidget*) { ++Invalid; };
    // OnExit sees the invalid count already updated, so OnInvalidEntry comes before OnExit.
    E->OnExit = [&](TWidget*) { EXPECT_EQ(Invalid, C.Invalid ? 1 : 0); ++Exits; };
    E->SetDecimals(C.Decimals);
    E->MinValue = C.Min;
    E->MaxValue = C.Max;
    D->FocusWidget(E);
    E->SetValue(C.Value);
    // Clearing the focus is what makes the box leave and apply the limits.
    D->FocusWidget(nullptr);
    EXPECT_EQ(E->Text(), C.After) << C.Min << ".." << C.Max << " " << C.Value;
    EXPECT_EQ(Invalid, C.Invalid ? 1 : 0);
    EXPECT_EQ(Exits, 1);
  }
}

TEST_F(NumericEditTest, EnterAndEscReachTheDialogButtons) {
  E->SetText("5.00");
  // Return reaches the default OK button and leaves the text as it was.
  P.Key(vk::Return);
  EXPECT_EQ(Result, TModalResult::OK);
  EXPECT_EQ(E->Text(), "5.00");
  Result = TModalResult::None;
  // The dialog is shown again because OK closed it.
  D->ShowModalOver(nullptr, [this](TModalResult R) { Result = R; });
  D->FocusWidget(E);
  P.Key(vk::Escape);
  EXPECT_EQ(Result, TModalResult::Cancel);
}

TEST_F(NumericEditTest, MinimumHeightAndColourWithReadOnlyAndEnabled) {
  // A height of 4 is raised to at least 20.
  E->SetBounds({8, 28, 75, 4});
  EXPECT_GE(E->Height(), 20);
  E->Color = RGBA(10, 20, 30);
  E->Loaded();
  E->SetReadOnly(true);
  // Read-only or disabled, the box takes the skin's button face colour. Turning either back
  // restores the stored colour (10, 20, 30).
  EXPECT_EQ(E->Color, SkinColor(TSkinRole::clBtnFace));
  E->SetReadOnly(false);
  EXPECT_EQ(E->Color, RGBA(10, 20, 30));
  E->SetEnabled(false);
  EXPECT_EQ(E->Color, SkinColor(TSkinRole::clBtnFace));
  E->SetEnabled(true);
  EXPECT_EQ(E->Color, RGBA(10, 20, 30));
  // Read-only: keys change nothing.
  E->SetReadOnly(true);
  E->SetText("1.00");
  E->Select(0, 0);
  P.Type("5");
  P.Key(vk::Delete);
  EXPECT_EQ(E->Text(), "1.00");
}

TEST_F(NumericEditTest, MaximumLengthHoldsWhenInserting) {
  E->MaxLength = 6;
  Set("123|.00");
  // "123.00" is already 6 characters, so both typed digits are refused.
  Keys("45");
  EXPECT_EQ(E->Text(), "123.00");
}

}  // namespace
