// The plug-in's message presenter drawn by the toolkit: the box goes up over the editor's window,
// the editor waits without blocking, and the answer reaches the caller's callback.
#include <gtest/gtest.h>

#include <optional>

#include "klDesktop.h"
#include "klHeadless.h"
#include "klMessageDialog.h"
#include "klRecordingPresenter.h"
#include "klSkin.h"
#include "klToolkitMessagePresenter.h"

namespace {

// Installs the headless platform, activates a skin and opens an editor window at {40, 40, 500,
// 300}. The toolkit presenter wraps a recording presenter, which handles the synchronous form.
// TearDown frees the editor and settles the desktop while the platform is still installed.
class ToolkitPresenterTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Smokey Quartz Kamri");
    Editor = std::make_unique<TWindow>();
    Editor->Open(nullptr, {40, 40, 500, 300});
  }
  void TearDown() override {
    Editor.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  void* EditorHandle() const { return Editor->Native()->NativeHandle(); }
  // Returns the first open message dialog among the desktop's windows, or nullptr when none is
  // open.
  static TMessageDialog* OpenBox() {
    for (TWindow* W : TDesktop::Get().Windows())
      if (auto* Box = dynamic_cast<TMessageDialog*>(W); Box && Box->IsOpen()) return Box;
    return nullptr;
  }
  THeadlessPlatform P;
  TRecordingPresenter Blocking;
  TToolkitMessagePresenter Presenter{Blocking};
  std::unique_ptr<TWindow> Editor;
};

TEST_F(ToolkitPresenterTest, ShowsTheBoxOverTheEditorAndHandsItsAnswerOn) {
  struct TCase {
    TMsgKind Kind;
    TMessageKind Shown;
    TMsgButtons Buttons;
    int Key;
    TMsgResult Want;
  };
  const TCase Cases[] = {
      {TMsgKind::Confirmation, TMessageKind::Confirmation, TMsgButtons::YesNo, vk::Return, TMsgResult::Yes},
      {TMsgKind::Confirmation, TMessageKind::Confirmation, TMsgButtons::YesNo, vk::Escape, TMsgResult::No},
      {TMsgKind::Warning, TMessageKind::Warning, TMsgButtons::OK, vk::Return, TMsgResult::OK},
      {TMsgKind::Information, TMessageKind::Information, TMsgButtons::OK, vk::Escape, TMsgResult::OK},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    std::optional<TMsgResult> Got;
    // Returns before the box is answered; the callback only stores the answer in Got.
    Presenter.ShowMessageBoxAsync(EditorHandle(), "Initialize preset?", "Init", C.Kind, C.Buttons,
                                  [&](TMsgResult R) { Got = R; });
    // Up, over the editor, which refuses input until the answer; nothing answered yet.
    TMessageDialog* Box = OpenBox();
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->Caption(), "Init");
    EXPECT_EQ(Box->Lines(), std::vector<std::string>{"Initialize preset?"});
    EXPECT_EQ(Box->Kind(), C.Shown);
    TRect O = Editor->ScreenBounds(), B = Box->ScreenBounds();
    // The box is centred on the editor. For a box 300 wide this gives 40 + (500 − 300) / 2 = 140.
    EXPECT_EQ(B.X, O.X + (O.W - B.W) / 2);
    EXPECT_EQ(B.Y, O.Y + (O.H - B.H) / 2);
    EXPECT_FALSE(Editor->AcceptsInput());
    EXPECT_FALSE(Got.has_value());
    P.Key(C.Key);
    EXPECT_EQ(Got, C.Want);
    EXPECT_TRUE(Editor->AcceptsInput());
    TDesktop::Get().Settle();
    EXPECT_EQ(OpenBox(), nullptr);
  }
  // Every case went through the toolkit, so the blocking presenter recorded no box.
  EXPECT_TRUE(Blocking.Boxes.empty());
}

TEST_F(ToolkitPresenterTest, AnUnknownOwnerCentresTheBoxOnTheScreen) {
  // The address of a local int matches no window. The box therefore falls back to the screen
  // centre and does not block the editor.
  int Foreign = 0;
  std::optional<TMsgResult> Got;
  Presenter.ShowMessageBoxAsync(&Foreign, "Error saving settings.", "Save Settings", TMsgKind::Warning,
                                TMsgButtons::OK, [&](TMsgResult R) { Got = R; });
  TMessageDialog* Box = OpenBox();
  ASSERT_NE(Box, nullptr);
  TRect S = P.ScreenRect(), B = Box->ScreenBounds();
  EXPECT_EQ(B.X, S.X + (S.W - B.W) / 2);
  EXPECT_EQ(B.Y, S.Y + (S.H - B.H) / 2);
  EXPECT_TRUE(Editor->AcceptsInput());
  P.Key(vk::Return);
  EXPECT_EQ(Got, TMsgResult::OK);
}

TEST_F(ToolkitPresenterTest, TheSynchronousFormIsLeftToTheBlockingPresenter) {
  // The recording presenter answers from its Answers list. The call must be handed to it with the
  // editor as owner, and no toolkit box may open.
  Blocking.Answers = {TMsgResult::No};
  EXPECT_EQ(Presenter.ShowMessageBox(EditorHandle(), "Overwrite existing preset?", "Preset Exists",
                                     TMsgKind::Confirmation, TMsgButtons::YesNo),
            TMsgResult::No);
  ASSERT_EQ(Blocking.Boxes.size(), 1u);
  EXPECT_EQ(Blocking.Boxes[0].Owner, EditorHandle());
  EXPECT_EQ(OpenBox(), nullptr);
}

}  // namespace
