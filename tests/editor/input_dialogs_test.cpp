/*
 * Tests the text and number input dialogs that a TklInputDialogs serves over an editor window on a
 * headless platform. Each test opens a dialog through the service and finds it among the desktop's
 * open windows. It then drives the dialog with typed text, keys, clicks and advanced time, and
 * checks what the callback received and how many times. The fixture tears down in reverse order of
 * SetUp, resetting the dialog service before the window it sits over, then settling the desktop
 * before the skin and platform go.
 */
#include <gtest/gtest.h>

#include "klCanvas.h"
#include "klDesktop.h"
#include "klHeadless.h"
#include "klInputDialogs.h"
#include "klInputDlg.h"
#include "klInputDlgNumeric.h"
#include "klSkin.h"

namespace {

// The editor's window on a headless screen, with the dialogs served over it.
class InputDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The headless platform must be installed and the skin activated before the window opens, so
    // that the window and its dialogs are created on that screen with that skin.
    SetPlatform(&P);
    ActivateSkin("Carbon");
    Editor = std::make_unique<TWindow>();
    Editor->Open(nullptr, {0, 0, 600, 400});
    Dialogs = std::make_unique<TklInputDialogs>(Editor.get());
  }
  void TearDown() override {
    Dialogs.reset();
    Editor.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  // Returns the first desktop window of type T that is still open, or null. A dialog that has
  // closed but still exists counts as absent, so a later reopening returns the same object.
  template <class T> T* Open() {
    for (TWindow* W : TDesktop::Get().Windows())
      if (auto* D = dynamic_cast<T*>(W); D && D->IsOpen()) return D;
    return nullptr;
  }
  // Adds the widget's window-relative rectangle to its window's screen position. For example, an
  // 80x26 button at (214, 70) in a window at (100, 50) gives the point (354, 133).
  TPoint Centre(TWidget* W) {
    TRect R = W->WindowRect(), S = W->Window()->ScreenBounds();
    return {S.X + R.X + R.W / 2, S.Y + R.Y + R.H / 2};
  }
  THeadlessPlatform P;
  std::unique_ptr<TWindow> Editor;
  std::unique_ptr<TklInputDialogs> Dialogs;
};

// The text dialog's prompt wraps at its width and stands centred in its height: a prompt of two
// lines in a prompt area made taller shows ink in two bands, as far from its top as its bottom.
TEST_F(InputDialogsTest, TextDialogPromptWrapsAndIsCentredVertically) {
  Dialogs->InputText("Save Preset", "A prompt much longer than the dialog is wide, so that it wraps", "", 50, true,
                     nullptr);
  auto* D = Open<TfrmInputDlg>();
  ASSERT_NE(D, nullptr);
  TLabel& L = *D->lblPrompt;
  // Raising the label to 60 pixels leaves room above and below the two wrapped lines, so vertical
  // centring can be measured.
  L.SetBounds({L.Left(), L.Top(), L.Width(), 60});
  TImage Img(L.Width(), L.Height(), RGBA(255, 255, 255));
  TCanvas C(Img);
  L.FixedColor = RGBA(0, 0, 0);
  L.Paint(C);
  std::vector<bool> Inked(size_t(Img.Height()), false);
  for (int Y = 0; Y < Img.Height(); ++Y)
    for (int X = 0; X < Img.Width(); ++X)
      if (Img.Pixel(X, Y) != RGBA(255, 255, 255)) Inked[size_t(Y)] = true;
  int First = -1, Last = -1, Bands = 0;
  for (int Y = 0; Y < Img.Height(); ++Y) {
    if (!Inked[size_t(Y)]) continue;
    // A band starts at an inked row whose row above is blank, or at the top row, so two wrapped
    // lines count as two bands.
    if (Y == 0 || !Inked[size_t(Y - 1)]) ++Bands;
    if (First < 0) First = Y;
    Last = Y;
  }
  EXPECT_EQ(Bands, 2);
  // The blank space above the first inked row and below the last may differ by up to 4 pixels.
  EXPECT_LE(std::abs(First - (Img.Height() - 1 - Last)), 4) << First << " " << Last;
  P.Key(vk::Escape);
}

struct TTextCase {
  bool EmptyAllowed;
  std::string Typed;
  bool OkEnabled;
};

TEST_F(InputDialogsTest, TextDialogEnablesOkByTheTrimmedText) {
  // Only spaces count as empty when empty text is not allowed. Text with something left after
  // trimming, like "  a ", always enables OK.
  const TTextCase Cases[] = {
      {true, "", true}, {false, "", false}, {false, "   ", false}, {false, "  a ", true}, {true, "  ", true}};
  for (const TTextCase& C : Cases) {
    Dialogs->InputText("Save Preset", "Name", "", 50, C.EmptyAllowed, nullptr);
    auto* D = Open<TfrmInputDlg>();
    ASSERT_NE(D, nullptr);
    P.Type(C.Typed);
    EXPECT_EQ(D->btnOK->Enabled(), C.OkEnabled) << "'" << C.Typed << "' " << C.EmptyAllowed;
    P.Key(vk::Escape);
    EXPECT_EQ(Open<TfrmInputDlg>(), nullptr);
  }
}

TEST_F(InputDialogsTest, TextDialogReturnsTheTextAsTypedOnEnter) {
  int Calls = 0;
  bool Ok = false;
  std::string Got;
  Dialogs->InputText("Save Preset", "Name", "Old", 50, false, [&](bool O, const std::string& T) {
    ++Calls;
    Ok = O;
    Got = T;
  });
  auto* D = Open<TfrmInputDlg>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Caption(), "Save Preset");
  EXPECT_EQ(D->lblPrompt->Caption(), "Name");
  EXPECT_EQ(D->txtValue->Text(), "Old");
  EXPECT_TRUE(D->txtValue->Focused());
  EXPECT_TRUE(Editor->ModalChild() == D);
  P.Type("  a ");  // replaces the selected initial text
  P.Key(vk::Return);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Ok);
  // The callback gets the text untrimmed, spaces included.
  EXPECT_EQ(Got, "  a ");
  EXPECT_TRUE(Editor->AcceptsInput());
  EXPECT_EQ(Dialogs->OpenCount(), 0u);
}

TEST_F(InputDialogsTest, TextDialogCancelKeepsTheTextAndEnterNeedsOk) {
  int Calls = 0;
  bool Ok = true;
  std::string Got;
  Dialogs->InputText("Save Preset", "Name", "Keep", 50, false, [&](bool O, const std::string& T) {
    ++Calls;
    Ok = O;
    Got = T;
  });
  auto* D = Open<TfrmInputDlg>();
  P.Key(vk::Delete);  // the whole selected text goes: OK is disabled
  EXPECT_FALSE(D->btnOK->Enabled());
  // Enter does nothing while OK is disabled, so the callback is not called until Cancel is
  // pressed.
  P.Key(vk::Return);
  EXPECT_EQ(Calls, 0);
  P.Click(Centre(D->btnCancel));
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(Ok);
  EXPECT_EQ(Got, "Keep");
}

TEST_F(InputDialogsTest, TextDialogHoldsAtMostTheMaximumLength) {
  std::string Got;
  Dialogs->InputText("Save Preset", "Name", "", 50, true, [&](bool, const std::string& T) { Got = T; });
  // Typing stops at the 50-character maximum given to InputText, so the last 10 characters are
  // dropped.
  P.Type(std::string(60, 'x'));
  P.Key(vk::Return);
  EXPECT_EQ(Got, std::string(50, 'x'));
}

TEST_F(InputDialogsTest, DialogsSitCentredOnTheOwnersClientArea) {
  Dialogs->InputText("Save Preset", "Name", "", 50, true, nullptr);
  auto* D = Open<TfrmInputDlg>();
  TPoint O = Editor->Native()->ScreenOrigin();
  TRect S = D->ScreenBounds();
  EXPECT_EQ(S.X, O.X + (600 - S.W) / 2);
  EXPECT_EQ(S.Y, O.Y + (400 - S.H) / 2);
  // The layout the resize handler gives.
  EXPECT_EQ(D->btnCancel->Bounds(), (TRect{300 - 80 - 6, 102 - 26 - 6, 80, 26}));
  // These positions match a 300 by 102 client with 6-pixel margins. Cancel sits at (214, 70) and
  // OK one button and margin to its left, at x 128.
  EXPECT_EQ(D->btnOK->Bounds(), (TRect{300 - 80 - 6 - 80 - 6, 102 - 26 - 6, 80, 26}));
  EXPECT_EQ(D->txtValue->Bounds().X, 6);
  // 288 is the 300-pixel width less a 6-pixel margin on each side.
  EXPECT_EQ(D->txtValue->Bounds().W, 288);
}

TEST_F(InputDialogsTest, OutOfRangeNumberIsAskedAgainAfterAQuarterSecondWithoutWaiting) {
  int Calls = 0;
  bool Ok = false;
  double Got = -1;
  Dialogs->InputNumber("MIDI Set CC: Volume", "CC# (0-127)", 1, 0, 0, 127, [&](bool O, double V) {
    ++Calls;
    Ok = O;
    Got = V;
  });
  auto* D = Open<TfrmInputDlgNumeric>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->txtNumeric->Text(), "1");
  EXPECT_EQ(D->lblPrompt->Caption(), "CC# (0-127)");
  P.Type("200");  // replaces the selected 1
  // 200 is above the 0 to 127 range. Enter closes the dialog without calling back, and the same
  // dialog opens again later.
  P.Key(vk::Return);
  // Returned at once: the dialog is away and the caller not yet answered.
  EXPECT_EQ(Open<TfrmInputDlgNumeric>(), nullptr);
  EXPECT_EQ(Calls, 0);
  // The dialog reopens at exactly 250 ms and not one millisecond sooner.
  P.Advance(249);
  EXPECT_EQ(Open<TfrmInputDlgNumeric>(), nullptr);
  P.Advance(1);
  ASSERT_EQ(Open<TfrmInputDlgNumeric>(), D);
  EXPECT_EQ(D->txtNumeric->Text(), "200");  // as the user left it
  EXPECT_TRUE(D->txtNumeric->Focused());
  D->txtNumeric->SelectAll();
  P.Type("64");
  P.Key(vk::Return);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Ok);
  EXPECT_EQ(Got, 64);
  EXPECT_EQ(Dialogs->OpenCount(), 0u);
}

TEST_F(InputDialogsTest, NumberCancelAndUnlimitedRange) {
  int Calls = 0;
  bool Ok = true;
  double Got = 0;
  auto Done = [&](bool O, double V) {
    ++Calls;
    Ok = O;
    Got = V;
  };
  // The range limits here are both 0, so 999 is accepted as typed.
  Dialogs->InputNumber("N", "Value", 5, 2, 0, 0, Done);
  P.Type("999");
  P.Key(vk::Return);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Ok);  // both limits 0: any value
  EXPECT_EQ(Got, 999);
  Dialogs->InputNumber("N", "Value", 5, 0, 0, 127, Done);
  P.Key(vk::Escape);
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(Ok);
}

TEST_F(InputDialogsTest, ClosingTheEditorCancelsDialogsStillAsking) {
  int Calls = 0;
  Dialogs->InputNumber("N", "Value", 1, 0, 0, 127, [&](bool, double) { ++Calls; });
  P.Type("200");
  P.Key(vk::Return);  // waiting to ask again
  Dialogs->InputText("T", "Name", "", 50, true, [&](bool Ok, const std::string&) { EXPECT_FALSE(Ok); ++Calls; });
  // Destroying the service cancels the open text dialog, calling back with false. It never calls
  // the numeric callback and drops the pending reask, so Calls is 1.
  Dialogs.reset();
  EXPECT_EQ(Calls, 1);
  P.Advance(1000);  // the pending question does not come back
  EXPECT_EQ(Open<TfrmInputDlgNumeric>(), nullptr);
}

}  // namespace
