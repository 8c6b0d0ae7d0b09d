// The editor as the plug-in module opens it, in process on the headless screen: the skin, the
// presenter and dialogs it lends the plug-in, the host's wheel notice, and the module closing
// with its editor open.
#include <gtest/gtest.h>

#include <functional>

#include "klDesktop.h"
#include "klEditorHosting.h"
#include "klHeadless.h"
#include "klInputDialogs.h"
#include "klSkin.h"
#include "klSpTBXSpeedButton.h"
#include "klToolkitMessagePresenter.h"
#include "klVSTEntry.h"
#include "klVst2Effect.h"
#include "plugin/PluginFixture.h"

namespace {

constexpr intptr_t kWheelNotice = 0x57686565;  // "Whee"
// The host's window: the headless screen places children at its origin.
void* const kParent = reinterpret_cast<void*>(uintptr_t{0x1234});

class HostingPluginTest : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&Screen);
    RegisterHarmoloEditor();
    Create();
  }
  void TearDown() override {
    if (Plugin) Plugin->EditClose();
    PluginFixture::TearDown();
    SetPlatform(nullptr);
    DeactivateSkin();
  }
  TWindow* EditorWindow() { return dynamic_cast<TWindow*>(Plugin->Editor()); }
  THeadlessPlatform Screen;
};

TEST_F(HostingPluginTest, OpenLendsThePluginTheEditorsBoxesAndDialogsAndCloseGivesItsOwnBack) {
  EXPECT_FALSE(Plugin->EditOpen(nullptr)) << "no host window, no editor";
  EXPECT_EQ(Screen.NativeWindowCount(), 0u);
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  ASSERT_NE(Plugin->Editor(), nullptr);
  EXPECT_EQ(Plugin->Editor()->Width(), 708);
  EXPECT_EQ(Plugin->Editor()->Height(), 552);
  EXPECT_TRUE(EditorWindow()->IsOpen());
  EXPECT_NE(&Plugin->MessagePresenter(), &Presenter);
  EXPECT_NE(Plugin->Dialogs(), &Dialogs);
  EXPECT_NE(dynamic_cast<TToolkitMessagePresenter*>(&Plugin->MessagePresenter()), nullptr);
  EXPECT_NE(dynamic_cast<TklInputDialogs*>(Plugin->Dialogs()), nullptr);

  // Opened again without a close: the old editor goes first, one window stays.
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  EXPECT_EQ(Screen.NativeWindowCount(), 1u);

  Plugin->EditClose();
  Plugin->EditClose();
  EXPECT_EQ(Plugin->Editor(), nullptr);
  EXPECT_EQ(&Plugin->MessagePresenter(), &Presenter);
  EXPECT_EQ(Plugin->Dialogs(), &Dialogs);
  EXPECT_EQ(Screen.NativeWindowCount(), 0u);
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
}

TEST_F(HostingPluginTest, TheSettingsSkinIsAppliedWhenTheEditorOpensAndAChoiceAtTheNextOpening) {
  Plugin->SetStyle(3);
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  EXPECT_EQ(ActiveSkinName(), "Luna");
  Plugin->ChooseSkin(1);
  EXPECT_EQ(ActiveSkinName(), "Luna") << "not at once";
  Plugin->EditClose();
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  EXPECT_EQ(ActiveSkinName(), "Amakrits");
}

TEST_F(HostingPluginTest, ASkinThatCannotBeLoadedIsToldWithNoOwnerAndTheEditorOpensInTheOldOne) {
  ActivateSkin("Light");
  Plugin->SetStyle(7);
  Plugin->ApplySkin();
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  const TRecordingPresenter::TBox& Box = Presenter.Boxes[0];
  EXPECT_EQ(Box.Caption, "Load Skin");
  EXPECT_EQ(Box.Text, "Error loading skin.\r\n\r\n\"There is no skin number 7.\"");
  EXPECT_EQ(Box.Kind, TMsgKind::Warning);
  EXPECT_EQ(Box.Buttons, TMsgButtons::OK);
  EXPECT_EQ(Box.Owner, nullptr);
  EXPECT_EQ(ActiveSkinName(), "Light");

  // Through the editor's opening the box is the toolkit's, on the screen, beside the editor.
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  EXPECT_EQ(ActiveSkinName(), "Light");
  EXPECT_EQ(Screen.NativeWindowCount(), 2u);
}

TEST_F(HostingPluginTest, TheHostsWheelNoticeFocusesTheControlUnderThePointer) {
  ASSERT_TRUE(Plugin->EditOpen(kParent));
  TWindow* W = EditorWindow();
  TWidget* Target = nullptr;
  std::function<void(TWidget*)> Find = [&](TWidget* P) {
    for (auto& C : P->Children()) {
      if (Target) return;
      if (C->Visible() && C->Usable() && C->AcceptsFocus() && !dynamic_cast<TklSpTBXSpeedButton*>(C.get()))
        Target = C.get();
      else
        Find(C.get());
    }
  };
  Find(W);
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, kWheelNotice, nullptr, 0), 0);
  ASSERT_NE(Target, nullptr) << "a control of the editor takes the focus";
  TRect R = Target->WindowRect();
  TRect Bounds = W->ScreenBounds();
  TPoint Origin{Bounds.X, Bounds.Y};
  Screen.MouseMove({Origin.X + R.X + R.W / 2, Origin.Y + R.Y + R.H / 2});
  W->FocusWidget(nullptr);
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, 0, nullptr, 0), 0) << "any other call: nothing";
  EXPECT_EQ(W->FocusedWidget(), nullptr);
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, kWheelNotice, nullptr, 0), 0);
  EXPECT_EQ(W->FocusedWidget(), Target);
}

// The host closes the editor while the user is still in a window of it: the preset browser, or
// the name dialog of Save Preset. Both go with the editor, and the plug-in is left as it was.
TEST_F(HostingPluginTest, ClosingTheEditorWhileItsBrowserOrDialogIsOpenLeavesThePluginWhole) {
  Plugin->SetDialogs(nullptr);  // as in the library, where only an open editor lends dialogs
  for (bool Browse : {true, false}) {
    ASSERT_TRUE(Plugin->EditOpen(kParent));
    if (Browse) Plugin->CmdLoadPreset();
    else Plugin->CmdSavePreset();
    EXPECT_EQ(Screen.NativeWindowCount(), 2u) << "the editor and its " << (Browse ? "browser" : "dialog");
    Plugin->EditClose();
    EXPECT_EQ(Screen.NativeWindowCount(), 0u);
    EXPECT_EQ(Plugin->Dialogs(), nullptr);
    EXPECT_EQ(Plugin->PresetName(), "");
    EXPECT_TRUE(Presenter.Boxes.empty());
  }
}

// The host closes the module with its editor open, as some never send the editor's close.
TEST(HostingPluginLife, ClosingTheModuleClosesItsEditorFirst) {
  THeadlessPlatform Screen;
  SetPlatform(&Screen);
  RegisterHarmoloEditor();
  TTempFolder Documents;
  static std::string GDocs;
  GDocs = Documents.Bare();
  TVstEffect* Effect = TVst2Effect::Create(nullptr, [](IEngineHost* Host) -> IEngine* {
    return CreateVSTModule(Host, []() -> TVSTModule* {
      auto* P = new TVSTPlugin();
      P->Settings().DocumentsFolderSource = [] { return GDocs; };
      P->Settings().OpenRegistry = [] { return std::unique_ptr<IRegistry>(std::make_unique<TFakeRegistry>()); };
      return P;
    });
  });
  ASSERT_NE(Effect, nullptr);
  EXPECT_NE(Effect->flags & vst::effFlagsHasEditor, 0);
  ASSERT_EQ(Effect->dispatcher(Effect, vst::effEditOpen, 0, 0, kParent, 0), 1);
  EXPECT_EQ(Screen.NativeWindowCount(), 1u);
  Effect->dispatcher(Effect, vst::effClose, 0, 0, nullptr, 0);
  EXPECT_EQ(Screen.NativeWindowCount(), 0u);
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
  SetPlatform(nullptr);
  DeactivateSkin();
}

}  // namespace
