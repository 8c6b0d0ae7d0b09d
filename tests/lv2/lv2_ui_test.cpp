// The editor as an LV2 host instantiates it from the bundle's UI descriptor, in a host window of
// the test's own: real pointer input turns a knob and the host hears a touched port write; a
// value the host puts in the port shows in the editor.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "klLv2TestHost.h"
#include "klTestScreen.h"

namespace {

constexpr int kEditorWidth = 708, kEditorHeight = 552;
constexpr uint32_t kVelocityPort = 4 + 4;  // Note1 Velocity Scale
constexpr int kKnobX = 3 + 66 + 496 + 24, kKnobY = 45 + 9 + 29 + 24;

struct TUiHost {
  struct TWrite {
    uint32_t Port;
    float Value;
  };
  std::vector<TWrite> Writes;
  std::vector<std::pair<uint32_t, bool>> Touches;
  int Width = 0, Height = 0;
  static void Write(LV2UI_Controller C, uint32_t Port, uint32_t Size, uint32_t Protocol, const void* Buffer) {
    if (Protocol == 0 && Size == sizeof(float))
      static_cast<TUiHost*>(C)->Writes.push_back({Port, *static_cast<const float*>(Buffer)});
  }
  static void Touch(LV2UI_Feature_Handle H, uint32_t Port, bool Grabbed) {
    static_cast<TUiHost*>(H)->Touches.push_back({Port, Grabbed});
  }
  static int Resize(LV2UI_Feature_Handle H, int W, int Hh) {
    static_cast<TUiHost*>(H)->Width = W, static_cast<TUiHost*>(H)->Height = Hh;
    return 0;
  }
};

class Lv2UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    Library = dlopen((HarmoloBundlePath() + "/HarmoloLV2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Library, nullptr) << dlerror();
    auto Entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(Library, "lv2ui_descriptor"));
    ASSERT_NE(Entry, nullptr);
    Descriptor = Entry(0);
    ASSERT_NE(Descriptor, nullptr);
    EXPECT_STREQ(Descriptor->URI, "http://kelvane.com/plugins/harmolo#ui");
    auto* IdleIface = static_cast<const LV2UI_Idle_Interface*>(Descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(IdleIface, nullptr);
    IdleFn = IdleIface->idle;
  }
  void TearDown() override {
    if (Ui) Descriptor->cleanup(Ui);
    if (Library) dlclose(Library);
  }
  // In the host's window, or (none) in the editor's own.
  void Open(THostWindow* Window) {
    LV2_Feature Parent{LV2_UI__parent, Window ? Window->Handle() : nullptr};
    LV2_Feature Access{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(Plugin.Instance())};
    LV2_Feature Touch{LV2_UI__touch, &TouchData};
    LV2_Feature Resize{LV2_UI__resize, &ResizeData};
    const LV2_Feature* Features[] = {&Access, &Touch, &Resize, Window ? &Parent : nullptr, nullptr};
    LV2UI_Widget Widget = nullptr;
    Ui = Descriptor->instantiate(Descriptor, "http://kelvane.com/plugins/harmolo", HarmoloBundlePath().c_str(),
                                 &TUiHost::Write, &Host, &Widget, Features);
    ASSERT_NE(Ui, nullptr);
    EXPECT_NE(Widget, nullptr) << "the editor's window";
    Idle();
  }
  // The host's idle timer and its processing, the window system catching up in between.
  void Idle(int Rounds = 12) {
    for (int i = 0; i < Rounds; ++i) {
      Screen.Sync();
      Plugin.Run(64, {});
      Idled = IdleFn(Ui);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  TTestScreen Screen;
  TLv2TestHost Plugin{HarmoloBundlePath()};
  TUiHost Host;
  // The host's feature data lives as long as the editor.
  LV2UI_Touch TouchData{&Host, &TUiHost::Touch};
  LV2UI_Resize ResizeData{&Host, &TUiHost::Resize};
  void* Library = nullptr;
  const LV2UI_Descriptor* Descriptor = nullptr;
  int (*IdleFn)(LV2UI_Handle) = nullptr;
  int Idled = 0;  // the last idle call's answer
  LV2UI_Handle Ui = nullptr;
};

TEST_F(Lv2UiTest, KnobTurnedWithThePointerWritesTheHostsPortInsideATouch) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  EXPECT_EQ(Host.Width, kEditorWidth);
  EXPECT_EQ(Host.Height, kEditorHeight);
  EXPECT_EQ(Window.Grab().Count(THostWindow::kBackground, {0, 0, kEditorWidth, kEditorHeight}), 0) << "fully drawn";
  Screen.MoveMouse(kKnobX, kKnobY);
  Idle(3);
  Screen.Button(1, true);
  Idle(3);
  for (int i = 1; i <= 12; ++i) Screen.MoveMouse(kKnobX, kKnobY - 5 * i), Idle(2);
  Screen.Button(1, false);
  Idle();
  ASSERT_FALSE(Host.Writes.empty());
  for (const TUiHost::TWrite& W : Host.Writes) EXPECT_EQ(W.Port, kVelocityPort);
  // Turned up: the value the editor gave the plug-in, in the port's units.
  const float Turned = Host.Writes.back().Value;
  EXPECT_GT(Turned, 0.0f);
  EXPECT_LE(Turned, 100.0f);
  const std::vector<uint8_t> State = Plugin.StateBytes();
  Plugin.Controls[4] = Turned;  // the host applies the write: the plug-in already holds that value
  Idle();
  EXPECT_EQ(Plugin.StateBytes(), State);
  ASSERT_GE(Host.Touches.size(), 2u);
  EXPECT_EQ(Host.Touches.front(), std::make_pair(kVelocityPort, true));
  EXPECT_EQ(Host.Touches.back(), std::make_pair(kVelocityPort, false));
}

TEST_F(Lv2UiTest, ValueTheHostPutsInAPortShowsInTheEditor) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  const TScreenRect Knob{kKnobX - 24, kKnobY - 24, 48, 48};
  const TScreenPicture Before = Window.Grab();
  Plugin.Controls[4] = -100;  // Note1 Velocity Scale, as a host's automation sets it
  Idle();
  const TScreenPicture After = Window.Grab();
  int Changed = 0, Elsewhere = 0;
  for (int y = 0; y < After.H; ++y)
    for (int x = 0; x < After.W; ++x)
      if (Before.At(x, y) != After.At(x, y)) (Knob.Contains(x, y) ? Changed : Elsewhere)++;
  EXPECT_GT(Changed, 20) << "the knob shows the host's value";
  EXPECT_TRUE(Host.Writes.empty()) << "the host's own change is not written back";
}

// Hosts that cannot embed show the editor in a window of its own and hear when the user closes it.
TEST_F(Lv2UiTest, HostsThatCannotEmbedShowAndHideAWindowOfItsOwn) {
  auto* Show = static_cast<const LV2UI_Show_Interface*>(Descriptor->extension_data(LV2_UI__showInterface));
  ASSERT_NE(Show, nullptr);
  const size_t Windows = Screen.TopLevelWindows().size();
  Open(nullptr);
  EXPECT_EQ(Screen.TopLevelWindows().size(), Windows) << "hidden until shown";
  ASSERT_EQ(Show->show(Ui), 0);
  Idle(40);
  const std::vector<TScreenRect> Shown = Screen.TopLevelWindows();
  ASSERT_EQ(Shown.size(), Windows + 1);
  const TScreenRect Own = Shown.back();
  EXPECT_EQ(Own.W, kEditorWidth);
  EXPECT_EQ(Own.H, kEditorHeight);
  const TScreenPicture Picture = Screen.Grab(Own);
  std::set<uint32_t> Colours(Picture.Pixels.begin(), Picture.Pixels.end());
  EXPECT_GT(Colours.size(), 50u) << "the editor drawn in it";
  EXPECT_EQ(Idled, 0);
  ASSERT_TRUE(Screen.CloseTopLevel(Own));
  Idle();
  EXPECT_EQ(Idled, 1) << "the host hears the window closed";
  EXPECT_EQ(Show->hide(Ui), 0);
}

}  // namespace
