// The editor as a VST 3 host embeds it (IPlugView) in a host window of the test's own, under
// Xvfb (and wine for the Windows library): its fixed size at the host's content scale, idled on
// Linux only by the host frame's run loop (its timer and the X connection's descriptor), a drag on
// a slider reaching the host as one begin, its values and one end, a chord edit marking the
// project modified, and a zoom picked in the editor resizing the host's view.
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

#include "klTestScreen.h"
#include "klVst3Host.h"

namespace {

constexpr int kEditorWidth = 708, kEditorHeight = 552;
#if defined(_WIN32)
constexpr const char* kType = vst3::kPlatformTypeHwnd;
constexpr int kFds = 0;  // Windows hosts deliver the editor's input themselves
constexpr int kTimers = 0;  // and the view idles on a thread timer of its own
#else
constexpr const char* kType = vst3::kPlatformTypeX11;
constexpr int kFds = 1;  // the X connection's
constexpr int kTimers = 1;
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

class Vst3UiTest : public ::testing::Test {
protected:
  // The host's order: create the view, give it the frame and the scale, ask its size, attach.
  vst3::IPlugView* Open(THostWindow& Window, float Scale, int& Width, int& Height) {
    vst3::IPlugView* View = Host.Controller()->createView("editor");
    if (!View) return nullptr;
    EXPECT_EQ(View->isPlatformTypeSupported(kType), vst3::kResultTrue);
    EXPECT_EQ(View->setFrame(Host.Frame()), vst3::kResultOk);
    void* Scaling = nullptr;
    EXPECT_EQ(View->queryInterface(vst3::kIidPlugViewContentScaleSupport.Bytes, &Scaling), vst3::kResultOk);
    if (Scaling) {
      static_cast<vst3::IPlugViewContentScaleSupport*>(Scaling)->setContentScaleFactor(Scale);
      static_cast<vst3::IPlugViewContentScaleSupport*>(Scaling)->release();
    }
    EXPECT_EQ(View->canResize(), vst3::kResultFalse);
    vst3::TViewRect Size{};
    EXPECT_EQ(View->getSize(&Size), vst3::kResultOk);
    Width = Size.Right - Size.Left, Height = Size.Bottom - Size.Top;
    Window.Resize(Width, Height);
    EXPECT_EQ(View->attached(Window.Handle(), kType), vst3::kResultOk);
    return View;
  }
  void Close(vst3::IPlugView* View) {
    View->removed();
    View->release();
  }
  // The host's run loop, and the window system catching up in between; no other idle.
  void Idle(int Rounds = 12) {
    for (int i = 0; i < Rounds; ++i) {
      Screen.Sync();
      Host.FireTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  TTestScreen Screen;
  // Made again by a test that changes the settings it reads when it is made.
  std::optional<TVst3TestHost> Instance{std::in_place, HarmoloVst3Path()};
  TVst3TestHost& Host = *Instance;
  void Remake(bool Handler2 = true) {
    Instance.reset();
    Instance.emplace(HarmoloVst3Path(), Handler2);
  }
};

TEST_F(Vst3UiTest, EmbeddedFullyDrawnOnTheHostsRunLoop) {
  THostWindow Window(Screen, {0, 0, 100, 100});
  int W = 0, H = 0;
  vst3::IPlugView* View = Open(Window, 1, W, H);
  ASSERT_TRUE(View);
  EXPECT_EQ(std::make_pair(W, H), std::make_pair(kEditorWidth, kEditorHeight));
  EXPECT_EQ(Host.Timers(), kTimers) << "a timer for the editor's idle";
  EXPECT_EQ(Host.Descriptors(), kFds);
  Idle();
  EXPECT_EQ(Window.ChildWindows().size(), 1u);
  EXPECT_EQ(Window.Grab().Count(THostWindow::kBackground, {0, 0, W, H}), 0) << "fully drawn";
  Close(View);
  EXPECT_EQ(Host.Timers(), 0);
  EXPECT_EQ(Host.Descriptors(), 0);
  Screen.Sync();
  EXPECT_TRUE(Window.ChildWindows().empty());
}

// The host's content scale of 2 opens the 200 % editor (the screen has room for it).
TEST_F(Vst3UiTest, AContentScaleOfTwoOpensTheDoubleSizeEditor) {
  THostWindow Window(Screen, {0, 0, 100, 100});
  int W = 0, H = 0;
  vst3::IPlugView* View = Open(Window, 2, W, H);
  ASSERT_TRUE(View);
  EXPECT_EQ(std::make_pair(W, H), std::make_pair(2 * kEditorWidth, 2 * kEditorHeight));
  Idle();
  EXPECT_EQ(Window.Grab().Count(THostWindow::kBackground, {0, 0, W, H}), 0) << "fully drawn";
  Close(View);
}

// A drag on a slider: one beginEdit, whole values, one endEdit, all for Note1 Start.
TEST_F(Vst3UiTest, ADragOnASliderIsOneGestureOfWholeValues) {
  constexpr int kSliderY = 45 + 9 + 12 + 12;
  THostWindow Window(Screen, {0, 0, 100, 100});
  int W = 0, H = 0;
  vst3::IPlugView* View = Open(Window, 1, W, H);
  ASSERT_TRUE(View);
  Idle();
  Screen.MoveMouse(200, kSliderY);
  Idle(3);
  Screen.Button(1, true);
  Idle(3);
  for (int X = 203; X <= 290; X += 3) Screen.MoveMouse(X, kSliderY), Idle(2);
  Screen.Button(1, false);
  Idle();
  std::string Calls;
  double Last = 0;
  for (const auto& E : Host.Edits) {
    EXPECT_EQ(E.Id, 0u) << "Note1 Start";
    Calls += E.Kind;
    if (E.Kind != 'p') continue;
    const double Plain = Host.Controller()->normalizedParamToPlain(0, E.Value);
    EXPECT_EQ(Plain, std::round(Plain)) << "a whole value";
    EXPECT_EQ(Host.Controller()->plainParamToNormalized(0, Plain), E.Value) << "exactly a step";
    Last = Plain;
  }
  ASSERT_GE(Calls.size(), 3u);
  EXPECT_EQ(Calls, "b" + std::string(Calls.size() - 2, 'p') + "e");
  EXPECT_GT(Last, 0);
  EXPECT_EQ(Host.ParamPlain(0), Last) << "the plug-in holds the value the host heard";
  Close(View);
}

// Leaving the chord setup page stores the slots, outside the parameters: the host hears that the
// plug-in is dirty (a host without IComponentHandler2: that its values changed), and no edit.
TEST_F(Vst3UiTest, AChordSetupEditMarksTheProjectModified) {
  for (const bool Handler2 : {true, false}) {
    SCOPED_TRACE(Handler2);
    Remake(Handler2);
    THostWindow Window(Screen, {0, 0, 100, 100});
    int W = 0, H = 0;
    vst3::IPlugView* View = Open(Window, 1, W, H);
    ASSERT_TRUE(View);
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
    EXPECT_EQ(Host.DirtyCalls, Handler2 ? 1 : 0);
    EXPECT_EQ(Host.Restarts, Handler2 ? std::vector<int32_t>{} : std::vector<int32_t>{vst3::kParamValuesChanged});
    EXPECT_TRUE(Host.Edits.empty()) << "no parameter edit";
    Close(View);
  }
}

#if !defined(_WIN32)
// A zoom picked in the editor's menu asks the host frame for the new size (resizeView), and the
// editor takes it once the host agrees.
TEST_F(Vst3UiTest, AZoomChosenInTheEditorResizesTheHostsView) {
  TStoredSettings Stored("[Config]\r\nZoom=100\r\n");
  Remake();
  THostWindow Window(Screen, {0, 0, 100, 100});
  Host.Resize = [&Window](int W, int H) {
    Window.Resize(W, H);
    return true;
  };
  int W = 0, H = 0;
  vst3::IPlugView* View = Open(Window, 1, W, H);
  ASSERT_TRUE(View);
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
  EXPECT_EQ(Host.ResizeRequests.back(), std::make_pair(885, 690));
  const std::vector<TScreenRect> Editor = Window.ChildWindows();
  ASSERT_EQ(Editor.size(), 1u);
  EXPECT_EQ(std::make_pair(Editor[0].W, Editor[0].H), std::make_pair(885, 690)) << "the editor took the size";
  vst3::TViewRect Size{};
  ASSERT_EQ(View->getSize(&Size), vst3::kResultOk);
  EXPECT_EQ(std::make_pair(Size.Right, Size.Bottom), std::make_pair(885, 690));
  Close(View);
}
#endif

}  // namespace
