// The editor as a CLAP host embeds it (clap.gui) in a host window of the test's own, under Xvfb
// (and wine for the Windows library): its fixed size at the host's scale, idled only by the host's
// timer and on Linux woken by the X connection's descriptor, and a drag on a slider reaching the
// host as one gesture of values.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "klClapHost.h"
#include "klTestScreen.h"

namespace {

constexpr uint32_t kEditorWidth = 708, kEditorHeight = 552;
#if defined(_WIN32)
constexpr const char* kApi = clap::kWindowApiWin32;
constexpr size_t kFds = 0;  // Windows hosts deliver the editor's input themselves
#else
constexpr const char* kApi = clap::kWindowApiX11;
constexpr size_t kFds = 1;  // the X connection's
#endif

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

class ClapUiTest : public ::testing::Test {
protected:
  const TClapPluginGui& Gui() { return *Host.Extension<TClapPluginGui>(clap::kExtGui); }
  // The host's order: create, scale, size, parent, show.
  void Open(THostWindow& Window, double Scale, uint32_t& Width, uint32_t& Height) {
    ASSERT_TRUE(Gui().is_api_supported(Host.Plugin(), kApi, false));
    EXPECT_FALSE(Gui().is_api_supported(Host.Plugin(), kApi, true)) << "embedded only";
    ASSERT_TRUE(Gui().create(Host.Plugin(), kApi, false));
    EXPECT_TRUE(Gui().set_scale(Host.Plugin(), Scale));
    EXPECT_FALSE(Gui().can_resize(Host.Plugin()));
    ASSERT_TRUE(Gui().get_size(Host.Plugin(), &Width, &Height));
    Window.Resize(static_cast<int>(Width), static_cast<int>(Height));
    TClapWindow Parent{kApi, {}};
#if defined(_WIN32)
    Parent.win32 = Window.Handle();
#else
    Parent.x11 = reinterpret_cast<unsigned long>(Window.Handle());
#endif
    ASSERT_TRUE(Gui().set_parent(Host.Plugin(), &Parent));
    EXPECT_TRUE(Gui().show(Host.Plugin()));
  }
  // The host's timer, and the window system catching up in between; no other idle.
  void Idle(int Rounds = 12) {
    for (int i = 0; i < Rounds; ++i) {
      Screen.Sync();
      Host.FireTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  TTestScreen Screen;
  // Made again by a test that changes the settings it reads when it is made.
  std::optional<TClapTestHost> Instance{std::in_place, HarmoloClapPath()};
  TClapTestHost& Host = *Instance;
  void Remake() {
    Instance.reset();
    Instance.emplace(HarmoloClapPath());
  }
};

TEST_F(ClapUiTest, EmbeddedFullyDrawnOnTheHostsTimerAndDescriptor) {
  THostWindow Window(Screen, {0, 0, 100, 100});
  uint32_t W = 0, H = 0;
  Open(Window, 1, W, H);
  EXPECT_EQ(std::make_pair(W, H), std::make_pair(kEditorWidth, kEditorHeight));
  EXPECT_EQ(Host.Timers.size(), 1u) << "a timer for the editor's idle";
  EXPECT_EQ(Host.Fds.size(), kFds);
  EXPECT_FALSE(Gui().set_size(Host.Plugin(), W + 10, H)) << "the size is the editor's own";
  Idle();
  EXPECT_EQ(Window.ChildWindows().size(), 1u);
  EXPECT_EQ(Window.Grab().Count(THostWindow::kBackground, {0, 0, int(W), int(H)}), 0) << "fully drawn";
  Gui().destroy(Host.Plugin());
  EXPECT_TRUE(Host.Timers.empty());
  EXPECT_TRUE(Host.Fds.empty());
  Screen.Sync();
  EXPECT_TRUE(Window.ChildWindows().empty());
}

// The host's scale of 2 opens the 200 % editor (the screen has room for it).
TEST_F(ClapUiTest, AHostScaleOfTwoOpensTheDoubleSizeEditor) {
  THostWindow Window(Screen, {0, 0, 100, 100});
  uint32_t W = 0, H = 0;
  Open(Window, 2, W, H);
  EXPECT_EQ(std::make_pair(W, H), std::make_pair(2 * kEditorWidth, 2 * kEditorHeight));
  Idle();
  EXPECT_EQ(Window.Grab().Count(THostWindow::kBackground, {0, 0, int(W), int(H)}), 0) << "fully drawn";
  Gui().destroy(Host.Plugin());
}

// A drag on a slider: the host is asked for a flush and hears gesture begin, whole values, end.
TEST_F(ClapUiTest, ADragOnASliderIsOneGestureOfWholeValues) {
  constexpr int kSliderY = 45 + 9 + 12 + 12;
  THostWindow Window(Screen, {0, 0, 100, 100});
  uint32_t W = 0, H = 0;
  Open(Window, 1, W, H);
  Idle();
  Screen.MoveMouse(200, kSliderY);
  Idle(3);
  Screen.Button(1, true);
  Idle(3);
  for (int X = 203; X <= 290; X += 3) Screen.MoveMouse(X, kSliderY), Idle(2);
  Screen.Button(1, false);
  Idle();
  EXPECT_GT(Host.RequestFlushCalls, 0);
  std::string Calls;
  double Last = 0;
  for (const auto& O : Host.Flush()) {
    EXPECT_EQ(O.ParamId, 0u) << "Note1 Start";
    if (O.Type == clap::kEventParamGestureBegin) Calls += 'b';
    if (O.Type == clap::kEventParamGestureEnd) Calls += 'e';
    if (O.Type == clap::kEventParamValue) {
      Calls += 'v';
      EXPECT_EQ(O.Value, std::round(O.Value)) << "a whole value";
      Last = O.Value;
    }
  }
  ASSERT_GE(Calls.size(), 3u);
  EXPECT_EQ(Calls, "b" + std::string(Calls.size() - 2, 'v') + "e");
  EXPECT_GT(Last, 0);
  EXPECT_EQ(Host.ParamValue(0), Last) << "the plug-in holds the value the host heard";
  Gui().destroy(Host.Plugin());
}

// Leaving the chord setup page stores the slots, outside the parameters: the host hears
// mark_dirty, and no parameter event.
TEST_F(ClapUiTest, AChordSetupEditMarksTheStateDirty) {
  THostWindow Window(Screen, {0, 0, 100, 100});
  uint32_t W = 0, H = 0;
  Open(Window, 1, W, H);
  Idle();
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
  EXPECT_EQ(Host.MarkDirtyCalls, 1);
  EXPECT_TRUE(Host.Flush().empty()) << "no parameter event";
  Gui().destroy(Host.Plugin());
}

// A value the host sends (here through flush, as while the transport stands) shows in the editor
// at the host's next timer, and is not sent back.
TEST_F(ClapUiTest, AValueFromTheHostShowsInTheEditor) {
  constexpr int kKnobX = 3 + 66 + 496 + 24, kKnobY = 45 + 9 + 29 + 24;
  THostWindow Window(Screen, {0, 0, 100, 100});
  uint32_t W = 0, H = 0;
  Open(Window, 1, W, H);
  Idle();
  const TScreenRect Knob{kKnobX - 24, kKnobY - 24, 48, 48};
  const TScreenPicture Before = Window.Grab();
  Host.Param(0, 4, -100);  // Note1 Velocity Scale, as a host's automation sets it
  EXPECT_TRUE(Host.Flush().empty());
  Idle();
  const TScreenPicture After = Window.Grab();
  int Changed = 0, Elsewhere = 0;
  for (int y = 0; y < After.H; ++y)
    for (int x = 0; x < After.W; ++x)
      if (Before.At(x, y) != After.At(x, y)) (Knob.Contains(x, y) ? Changed : Elsewhere)++;
  EXPECT_GT(Changed, 20) << "the knob shows the host's value";
  EXPECT_TRUE(Host.Flush().empty()) << "the host's own change is not sent back";
  Gui().destroy(Host.Plugin());
}

#if !defined(_WIN32)
// A zoom picked in the editor's menu asks the host for the new size (request_resize), and the
// editor takes it once the host agrees.
TEST_F(ClapUiTest, AZoomChosenInTheEditorAsksTheHostForTheNewSize) {
  TStoredSettings Stored("[Config]\r\nZoom=100\r\n");
  Remake();
  THostWindow Window(Screen, {0, 0, 100, 100});
  Host.Resize = [&Window](uint32_t W, uint32_t H) {
    Window.Resize(static_cast<int>(W), static_cast<int>(H));
    return true;
  };
  uint32_t W = 0, H = 0;
  Open(Window, 1, W, H);
  Idle();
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
  ASSERT_FALSE(Host.ResizeRequests.empty());
  EXPECT_EQ(Host.ResizeRequests.back(), std::make_pair(885u, 690u));
  const std::vector<TScreenRect> Editor = Window.ChildWindows();
  ASSERT_EQ(Editor.size(), 1u);
  EXPECT_EQ(std::make_pair(Editor[0].W, Editor[0].H), std::make_pair(885, 690)) << "the editor took the size";
  ASSERT_TRUE(Gui().get_size(Host.Plugin(), &W, &H));
  EXPECT_EQ(std::make_pair(W, H), std::make_pair(885u, 690u));
  Gui().destroy(Host.Plugin());
}
#endif

}  // namespace
