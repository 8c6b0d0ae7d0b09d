// The editor as an LV2 host instantiates it from the bundle's UI descriptor, in a host window of
// the test's own: real pointer input turns a knob and the host hears a touched port write; a
// value the host puts in the port shows in the editor.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <cmath>
#include <set>
#include <string>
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
  // Touches and writes in the order they came: 't' grabbed, 'r' released, 'w' written.
  std::string Calls;
  int Width = 0, Height = 0;
  static void Write(LV2UI_Controller C, uint32_t Port, uint32_t Size, uint32_t Protocol, const void* Buffer) {
    if (Protocol == 0 && Size == sizeof(float)) {
      static_cast<TUiHost*>(C)->Writes.push_back({Port, *static_cast<const float*>(Buffer)});
      static_cast<TUiHost*>(C)->Calls += 'w';
    }
  }
  static void Touch(LV2UI_Feature_Handle H, uint32_t Port, bool Grabbed) {
    static_cast<TUiHost*>(H)->Touches.push_back({Port, Grabbed});
    static_cast<TUiHost*>(H)->Calls += Grabbed ? 't' : 'r';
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
  // In the host's window, or (none) in the editor's own; with the host's scale factor among the
  // UI's options when it gives one.
  void Open(THostWindow* Window, float ScaleFactor = 0) {
    LV2_Feature Parent{LV2_UI__parent, Window ? Window->Handle() : nullptr};
    LV2_Feature Access{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(Plugin.Instance())};
    LV2_Feature Touch{LV2_UI__touch, &TouchData};
    LV2_Feature Resize{LV2_UI__resize, &ResizeData};
    LV2_Feature Map{LV2_URID__map, &UiMap};
    const LV2_Options_Option Options[] = {
        {LV2_OPTIONS_INSTANCE, 0, Plugin.Map(LV2_UI__scaleFactor), sizeof(float), Plugin.Map(LV2_ATOM__Float), &ScaleFactor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature OptionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(Options)};
    const LV2_Feature* Features[] = {&Access, &Touch, &Resize, &Map, ScaleFactor > 0 ? &OptionsFeature : &Map,
                                     Window ? &Parent : nullptr, nullptr};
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
  // Made again by a test that changes the settings it reads when it is made (same place, same Plugin).
  std::optional<TLv2TestHost> Instance{std::in_place, HarmoloBundlePath()};
  TLv2TestHost& Plugin = *Instance;
  void Remake() {
    Instance.reset();
    Instance.emplace(HarmoloBundlePath());
  }
  TUiHost Host;
  // The host's feature data lives as long as the editor.
  LV2UI_Touch TouchData{&Host, &TUiHost::Touch};
  LV2UI_Resize ResizeData{&Host, &TUiHost::Resize};
  LV2_URID_Map UiMap{&Plugin, [](LV2_URID_Map_Handle H, const char* Uri) { return static_cast<TLv2TestHost*>(H)->Map(Uri); }};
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

// A drag is one gesture: one touch, the port's values, one release. The ports are integer ports:
// every value written is whole, and the plug-in holds the same.
TEST_F(Lv2UiTest, ADragOnASliderIsOneTouchOfWholeValues) {
  constexpr uint32_t kStartPort = 4;  // Note1 Start
  constexpr int kSliderY = 45 + 9 + 12 + 12;
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  Screen.MoveMouse(200, kSliderY);
  Idle(3);
  Screen.Button(1, true);
  Idle(3);
  for (int X = 203; X <= 290; X += 3) Screen.MoveMouse(X, kSliderY), Idle(2);
  Screen.Button(1, false);
  Idle();
  ASSERT_GE(Host.Writes.size(), 3u);
  EXPECT_EQ(Host.Calls, "t" + std::string(Host.Writes.size(), 'w') + "r");
  for (const TUiHost::TWrite& W : Host.Writes) {
    EXPECT_EQ(W.Port, kStartPort);
    EXPECT_EQ(W.Value, std::round(W.Value)) << "a whole value";
  }
  const float Dragged = Host.Writes.back().Value;
  EXPECT_GT(Dragged, 0.0f);
  const std::vector<uint8_t> State = Plugin.StateBytes();
  Plugin.Controls[0] = Dragged;  // the host applies the write: the plug-in already holds that value
  Idle();
  EXPECT_EQ(Plugin.StateBytes(), State);
}

// A run of wheel steps on a knob is one gesture too, released once the wheel has been still a
// while; the steps, each smaller than a whole value, add up.
TEST_F(Lv2UiTest, ARunOfWheelStepsOnAKnobIsOneTouchOfWholeValues) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  Screen.MoveMouse(kKnobX, kKnobY);
  Idle(3);
  for (int Step = 0; Step < 12; ++Step) Screen.Button(4, true), Screen.Button(4, false), Idle(1);
  EXPECT_EQ(Host.Calls.find('r'), std::string::npos) << "the run goes on";
  for (auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(1); std::chrono::steady_clock::now() < Until;)
    Idle(1);
  ASSERT_FALSE(Host.Writes.empty());
  EXPECT_EQ(Host.Calls, "t" + std::string(Host.Writes.size(), 'w') + "r");
  for (const TUiHost::TWrite& W : Host.Writes) {
    EXPECT_EQ(W.Port, kVelocityPort);
    EXPECT_EQ(W.Value, std::round(W.Value)) << "a whole value";
  }
  EXPECT_GT(Host.Writes.back().Value, 0.0f) << "turned up";
}

// The plug-in's Settings.ini in the documents folder the tests give it, holding Text while the
// object lives; what was there before is put back.
class TStoredSettings {
public:
  explicit TStoredSettings(const std::string& Text) {
    const char* Documents = std::getenv("XDG_DOCUMENTS_DIR");
    FPath = std::filesystem::path(Documents ? Documents : ".") / "Kelvane" / "Harmolo" / "Settings.ini";
    if (std::ifstream In{FPath, std::ios::binary}) FBefore = std::string(std::istreambuf_iterator<char>(In), {});
    std::filesystem::create_directories(FPath.parent_path());
    std::ofstream(FPath, std::ios::binary) << Text;
  }
  ~TStoredSettings() {
    std::error_code Ignored;
    if (FBefore) std::ofstream(FPath, std::ios::binary) << *FBefore;
    else std::filesystem::remove(FPath, Ignored);
  }

private:
  std::filesystem::path FPath;
  std::optional<std::string> FBefore;
};

// The bundle tells hosts what they ask before they make the frame: the user cannot stretch it
// (jalv and Carla ask this way), and the UI takes the host's scale factor.
TEST_F(Lv2UiTest, TheUiIsDescribedAsOfFixedSizeTakingTheHostsScale) {
  LilvWorld* World = Plugin.World();
  LilvNode* Ui = lilv_new_uri(World, "http://kelvane.com/plugins/harmolo#ui");
  LilvNode* Optional = lilv_new_uri(World, LV2_CORE__optionalFeature);
  LilvNode* Supported = lilv_new_uri(World, LV2_OPTIONS__supportedOption);
  for (const char* Feature : {LV2_UI__noUserResize, LV2_UI__fixedSize, LV2_UI__resize, LV2_OPTIONS__options}) {
    LilvNode* F = lilv_new_uri(World, Feature);
    EXPECT_TRUE(lilv_world_ask(World, Ui, Optional, F)) << Feature;
    lilv_node_free(F);
  }
  LilvNode* Scale = lilv_new_uri(World, LV2_UI__scaleFactor);
  EXPECT_TRUE(lilv_world_ask(World, Ui, Supported, Scale));
  for (LilvNode* N : {Ui, Optional, Supported, Scale}) lilv_node_free(N);
}

// A zoom picked in the editor's menu asks the host for the new size through ui:resize, and the
// editor takes it at once.
TEST_F(Lv2UiTest, AZoomChosenInTheEditorAsksTheHostForTheNewSize) {
  TStoredSettings Stored("[Config]\r\nZoom=100\r\n");
  Remake();
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  ASSERT_EQ(std::make_pair(Host.Width, Host.Height), std::make_pair(kEditorWidth, kEditorHeight));
  // Main menu, down to Zoom, across to its submenu (Follow System, 100 % ... 200 %), 125 %.
  constexpr int kPad = 4, kRow = 24, kZoomRows = 6;
  const size_t Before = Screen.TopLevelWindows(Window.Handle()).size();
  Screen.MoveMouse(19, 21), Idle(3), Screen.Button(1, true), Idle(3), Screen.Button(1, false), Idle(6);
  std::vector<TScreenRect> Menus = Screen.TopLevelWindows(Window.Handle());
  ASSERT_EQ(Menus.size(), Before + 1) << "the main menu";
  const TScreenRect Main = Menus.back();
  std::optional<TScreenRect> Zoom;
  for (int Y = Main.Y + kPad + kRow / 2; Y < Main.Y + Main.H && !Zoom; Y += kRow) {
    Screen.MoveMouse(Main.X + Main.W / 2, Y);
    Idle(4);
    for (const TScreenRect& R : Screen.TopLevelWindows(Window.Handle()))
      if (R.H == 2 * kPad + kZoomRows * kRow && R.X != Main.X) Zoom = R;
  }
  ASSERT_TRUE(Zoom) << "the Zoom submenu";
  Screen.MoveMouse(Zoom->X + Zoom->W / 2, Zoom->Y + kPad + kRow / 2), Idle(3);
  const int Y125 = Zoom->Y + kPad + 2 * kRow + kRow / 2;
  Screen.MoveMouse(Zoom->X + Zoom->W / 2, Y125), Idle(3), Screen.Button(1, true), Idle(3), Screen.Button(1, false);
  Idle();
  EXPECT_EQ(std::make_pair(Host.Width, Host.Height), std::make_pair(885, 690));
  const std::vector<TScreenRect> Editor = Window.ChildWindows();
  ASSERT_EQ(Editor.size(), 1u);
  EXPECT_EQ(std::make_pair(Editor[0].W, Editor[0].H), std::make_pair(885, 690)) << "the editor took the size";
}

// The host's scale factor is what Follow System follows: the editor opens at that zoom.
TEST_F(Lv2UiTest, TheHostsScaleFactorDrivesFollowSystem) {
  TStoredSettings Stored("[Config]\r\nZoom=0\r\n");
  Remake();
  THostWindow Window(Screen, {0, 0, 900, 700});
  Open(&Window, 1.25f);
  EXPECT_EQ(std::make_pair(Host.Width, Host.Height), std::make_pair(885, 690));
  const std::vector<TScreenRect> Editor = Window.ChildWindows();
  ASSERT_EQ(Editor.size(), 1u);
  EXPECT_EQ(std::make_pair(Editor[0].W, Editor[0].H), std::make_pair(885, 690));
}

// Leaving the chord setup page stores the slots, outside the parameters: the host hears
// state:StateChanged on the output port, and no port is written for it.
TEST_F(Lv2UiTest, AChordSetupEditTellsTheHostTheStateChanged) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  Open(&Window);
  const int Before = Plugin.StateChanges;
  for (int Press = 0; Press < 2; ++Press) {  // "Chord Setup", then "Back" where it was
    Screen.MoveMouse(645, 528);
    // Apart from the press before: two presses at one place within a moment are a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Idle(3);
    Screen.Button(1, true);
    Idle(3);
    Screen.Button(1, false);
    Idle(6);
    Screen.MoveMouse(1000, 700);
    Idle(3);
  }
  Idle();
  EXPECT_EQ(Plugin.StateChanges, Before + 1);
  EXPECT_TRUE(Host.Writes.empty());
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
