// The editor's zoom in a real host window, through the library's exported entry point: the size
// the host is told, the host's window resized on a choice in the menu, and the screen's scale.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "klFiles.h"
#include "klTestHost.h"
#include "klTestScreen.h"

namespace {

namespace fs = std::filesystem;

// The plug-in's Settings.ini in the documents folder the library uses, holding Text while the
// object lives (nullopt: no file); what was there before is put back.
class TStoredSettings {
public:
  explicit TStoredSettings(const std::optional<std::string>& Text)
      : FPath(fs::u8path(DocumentsFolder()) / "Kelvane" / "Harmolo" / "Settings.ini") {
    if (std::ifstream In{FPath, std::ios::binary}) FBefore = std::string(std::istreambuf_iterator<char>(In), {});
    Write(Text);
  }
  ~TStoredSettings() { Write(FBefore); }
  TStoredSettings(const TStoredSettings&) = delete;
  TStoredSettings& operator=(const TStoredSettings&) = delete;

private:
  void Write(const std::optional<std::string>& Text) {
#ifdef _WIN32
    // Windows keeps its own copy of a settings file the library has read or written: written out
    // and dropped first, so that it neither overwrites ours nor hides it.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, FPath.wstring().c_str());
#endif
    std::error_code Ignored;
    if (!Text) {
      // Where the file cannot go (Windows may still hold it), it is left empty: the same defaults.
      if (!fs::remove(FPath, Ignored) && fs::exists(FPath, Ignored)) std::ofstream(FPath, std::ios::binary).flush();
      return;
    }
    fs::create_directories(FPath.parent_path(), Ignored);
    std::ofstream(FPath, std::ios::binary) << *Text;
  }
  fs::path FPath;
  std::optional<std::string> FBefore;
};

// The desktop's resources set while the object lives, as xrdb sets them, then put back.
class TScreenResources {
public:
  TScreenResources(TTestScreen& Screen, const std::optional<std::string>& Text)
      : FScreen(Screen), FBefore(Screen.Resources()), FSet(Screen.SetResources(Text)) {}
  ~TScreenResources() {
    if (FSet) FScreen.SetResources(FBefore);
  }
  bool Set() const { return FSet; }

private:
  TTestScreen& FScreen;
  std::optional<std::string> FBefore;
  bool FSet;
};

class HostingZoomTest : public ::testing::Test {
protected:
  void Idle(int Rounds = 12) {
    for (int I = 0; I < Rounds; ++I) {
      Screen.Sync();
      Host->EditIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  void Click(int X, int Y) {
    Screen.MoveMouse(X, Y);
    Idle(3);
    Screen.Button(1, true);
    Idle(3);
    Screen.Button(1, false);
    Idle(6);
  }
  // A new instance, as a host loads one when a project opens: it reads the settings now.
  void Reload() {
    Host.reset();
    Host = std::make_unique<TTestHost>(HarmoloLibraryPath());
  }
  // The editor opened in a host window of the size it asks for: that size, and the editor's
  // window at the host window's origin with that size.
  std::pair<int, int> OpenInWindowOfItsSize(std::unique_ptr<THostWindow>& Window) {
    int W = 0, H = 0;
    EXPECT_TRUE(Host->EditGetRect(W, H));
    Window = std::make_unique<THostWindow>(Screen, TScreenRect{0, 0, W, H});
    EXPECT_TRUE(Host->EditOpen(Window->Handle()));
    Idle();
    return {W, H};
  }
  // The editor's window fills the host's window, and its picture reaches every edge: none of the
  // host's colour anywhere, no edge left black.
  void ExpectFills(THostWindow& Window, int W, int H) {
    const std::vector<TScreenRect> Children = Window.ChildWindows();
    ASSERT_EQ(Children.size(), 1u);
    EXPECT_EQ(Children[0].X, 0);
    EXPECT_EQ(Children[0].Y, 0);
    EXPECT_EQ(Children[0].W, W);
    EXPECT_EQ(Children[0].H, H);
    int GotW = 0, GotH = 0;
    ASSERT_TRUE(Host->EditGetRect(GotW, GotH));
    EXPECT_EQ(GotW, W);
    EXPECT_EQ(GotH, H);
    const TScreenPicture P = Window.Grab();
    ASSERT_EQ(P.W, W);
    ASSERT_EQ(P.H, H);
    EXPECT_EQ(P.Count(THostWindow::kBackground, {0, 0, W, H}), 0);
    const TScreenRect Edges[] = {{0, 0, W, 1}, {0, H - 1, W, 1}, {0, 0, 1, H}, {W - 1, 0, 1, H}};
    for (const TScreenRect& E : Edges)
      EXPECT_LT(P.Count(0x000000, E), E.W * E.H / 2) << "edge at " << E.X << ", " << E.Y;
  }

  TTestScreen Screen;
  std::unique_ptr<TTestHost> Host = std::make_unique<TTestHost>(HarmoloLibraryPath());
};

TEST_F(HostingZoomTest, AStoredZoomSizesTheEditorBeforeAndAfterItOpens) {
  struct TCase {
    std::optional<std::string> Settings;
    int W, H;
  };
  const TCase Cases[] = {
      {"[Config]\r\nZoom=200\r\n", 1416, 1104},
      {"[Config]\r\nZoom=150\r\n", 1062, 828},
      {"[Config]\r\nZoom=100\r\n", 708, 552},
      {"[Config]\r\nZoom=90\r\n", 708, 552},  // unknown: the system's scale, here none
  };
  // A screen that says nothing of its scale.
  TScreenResources Plain(Screen, std::nullopt);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(*C.Settings);
    TStoredSettings Stored(C.Settings);
    Reload();
    std::unique_ptr<THostWindow> Window;
    EXPECT_EQ(OpenInWindowOfItsSize(Window), std::make_pair(C.W, C.H));
    ExpectFills(*Window, C.W, C.H);
    Host->EditClose();
  }
}

TEST_F(HostingZoomTest, FollowSystemTakesTheNearestZoomToTheDesktopsDpi) {
  struct TCase {
    std::optional<std::string> Settings, Resources;
    int W, H;
  };
  const TCase Cases[] = {
      {"[Config]\r\nZoom=0\r\n", "Xft.antialias:\t1\nXft.dpi:\t192\n", 1416, 1104},
      {std::nullopt, "Xft.dpi:\t192\n", 1416, 1104},                  // no settings yet
      {"[Config]\r\nStyle=0\r\n", "Xft.dpi:\t144\n", 1062, 828},      // no Zoom key
      {"[Config]\r\nZoom=0\r\n", "Xft.dpi:\t110\n", 885, 690},        // 115 %: 125 is nearest
      {"[Config]\r\nZoom=0\r\n", "Xft.dpi:\t96\n", 708, 552},
      {"[Config]\r\nZoom=0\r\n", std::nullopt, 708, 552},
      {"[Config]\r\nZoom=100\r\n", "Xft.dpi:\t192\n", 708, 552},      // a chosen zoom stands
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Settings.value_or("no settings") + " / " + C.Resources.value_or("no resources"));
    TScreenResources Resources(Screen, C.Resources);
    if (!Resources.Set())
      GTEST_SKIP() << "the screen's DPI is fixed when the program starts here; it cannot be set from the test";
    TStoredSettings Stored(C.Settings);
    Reload();
    std::unique_ptr<THostWindow> Window;
    EXPECT_EQ(OpenInWindowOfItsSize(Window), std::make_pair(C.W, C.H));
    ExpectFills(*Window, C.W, C.H);
    Host->EditClose();
  }
}

// The user picks zooms from the main menu with the editor open; the host resizes its window
// when asked, and the editor fills the new size.
TEST_F(HostingZoomTest, AZoomChosenInTheMenuResizesTheHostsWindowAndTheEditorFillsIt) {
  TScreenResources Plain(Screen, std::nullopt);
  TStoredSettings Stored("[Config]\r\nZoom=100\r\n");
  Reload();
  std::unique_ptr<THostWindow> Window;
  OpenInWindowOfItsSize(Window);
  Host->ResizeWindow = [&](int W, int H) {
    Window->Resize(W, H);
    return true;
  };
  // The Zoom submenu's rows at 100 %: Follow System, then 100 % to 200 %; the menus are drawn at
  // the editor's zoom.
  constexpr int kPad = 4, kRow = 24, kRows = 6;
  struct TStep {
    int Percent, Row, W, H;
  };
  const TStep Steps[] = {{200, 5, 1416, 1104}, {150, 3, 1062, 828}, {100, 1, 708, 552}};
  double Scale = 1.0;
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Percent);
    Host->SizeWindows.clear();
    const std::vector<TScreenRect> Before = Screen.TopLevelWindows(Window->Handle());
    auto Opened = [&] {
      std::vector<TScreenRect> New;
      for (const TScreenRect& R : Screen.TopLevelWindows(Window->Handle())) {
        bool Known = false;
        for (const TScreenRect& B : Before) Known |= B.X == R.X && B.Y == R.Y && B.W == R.W && B.H == R.H;
        if (!Known) New.push_back(R);
      }
      return New;
    };
    const TScreenRect Frame = Window->Bounds();
    Click(Frame.X + int(19 * Scale), Frame.Y + int(21 * Scale));  // the heading bar's menu button
    std::vector<TScreenRect> Menus = Opened();
    ASSERT_EQ(Menus.size(), 1u) << "the main menu";
    const TScreenRect Main = Menus[0];
    // Down the main menu row by row until the submenu of six rows opens: Zoom's.
    const int Row = int(kRow * Scale), SubmenuHeight = int((2 * kPad + kRows * kRow) * Scale);
    std::optional<TScreenRect> Zoom;
    for (int Y = Main.Y + int(kPad * Scale) + Row / 2; Y < Main.Y + Main.H && !Zoom; Y += Row) {
      Screen.MoveMouse(Main.X + Main.W / 2, Y);
      Idle(4);
      for (const TScreenRect& R : Opened())
        if (R.H == SubmenuHeight && (R.X != Main.X || R.Y != Main.Y)) Zoom = R;
    }
    ASSERT_TRUE(Zoom) << "the Zoom submenu opens";
    // Across to the submenu along the row it opened beside, then down to the zoom.
    Screen.MoveMouse(Zoom->X + Zoom->W / 2, Zoom->Y + int(kPad * Scale) + Row / 2);
    Idle(3);
    Click(Zoom->X + Zoom->W / 2, Zoom->Y + int(kPad * Scale) + S.Row * Row + Row / 2);
    Idle();
    EXPECT_TRUE(Opened().empty()) << "the menus closed";
    EXPECT_EQ(Host->SizeWindows, (std::vector<std::pair<int, int>>{{S.W, S.H}}));
    ExpectFills(*Window, S.W, S.H);
    Scale = S.Percent / 100.0;
  }
  Host->EditClose();
}

// The zooms a screen has room for, on the screen the test command gives (HARMOLO_TEST_SCREEN,
// "1600x1000"): Follow System on a 192 dpi desktop opens the largest that fits, and 200 % is
// offered in the menu only where the editor at 200 % fits.
class HostingZoomFitTest : public HostingZoomTest {
protected:
  // The Zoom submenu of the open editor, its menus drawn at Scale.
  std::optional<TScreenRect> OpenZoomSubmenu(THostWindow& Window, double Scale) {
    constexpr int kPad = 4, kRow = 24, kRows = 6;
    const std::vector<TScreenRect> Before = Screen.TopLevelWindows(Window.Handle());
    const TScreenRect Frame = Window.Bounds();
    Click(Frame.X + int(19 * Scale), Frame.Y + int(21 * Scale));
    const std::vector<TScreenRect> After = Screen.TopLevelWindows(Window.Handle());
    if (After.size() != Before.size() + 1) return std::nullopt;
    const TScreenRect Main = After.back();
    const int Row = int(kRow * Scale), SubmenuHeight = int((2 * kPad + kRows * kRow) * Scale);
    for (int Y = Main.Y + int(kPad * Scale) + Row / 2; Y < Main.Y + Main.H; Y += Row) {
      Screen.MoveMouse(Main.X + Main.W / 2, Y);
      Idle(4);
      for (const TScreenRect& R : Screen.TopLevelWindows(Window.Handle()))
        if (R.H == SubmenuHeight && (R.X != Main.X || R.Y != Main.Y)) return R;
    }
    return std::nullopt;
  }
};

TEST_F(HostingZoomFitTest, OnlyZoomsThatFitTheScreenAreOfferedAndFollowSystemTakesTheLargest) {
  struct TCase {
    const char* Screen;
    int W, H;  // Follow System at 192 dpi
    bool Offers200;
  };
  const TCase Cases[] = {{"1600x1000", 1062, 828, false}, {"2560x1600", 1416, 1104, true}};
  const char* Given = std::getenv("HARMOLO_TEST_SCREEN");
  const TCase* Case = nullptr;
  for (const TCase& C : Cases)
    if (Given && std::string(Given) == C.Screen) Case = &C;
  if (!Case) GTEST_SKIP() << "run on the screens of the test command (HARMOLO_TEST_SCREEN)";
  TScreenResources Resources(Screen, "Xft.dpi:\t192\n");
  if (!Resources.Set()) GTEST_SKIP() << "the screen's DPI cannot be set from the test here";
  TStoredSettings Stored("[Config]\r\nZoom=0\r\n");
  Reload();
  std::unique_ptr<THostWindow> Window;
  EXPECT_EQ(OpenInWindowOfItsSize(Window), std::make_pair(Case->W, Case->H));
  ExpectFills(*Window, Case->W, Case->H);
  Host->ResizeWindow = [&](int W, int H) {
    Window->Resize(W, H);
    return true;
  };
  // A zoom picked from the Zoom submenu, its menus drawn at Scale: Row 0 is Follow System, then
  // 100 % to 200 %.
  auto Pick = [&](double Scale, int Pick) {
    std::optional<TScreenRect> Zoom = OpenZoomSubmenu(*Window, Scale);
    ASSERT_TRUE(Zoom) << "the Zoom submenu opens";
    const int Row = int(24 * Scale), Top = Zoom->Y + int(4 * Scale);
    Screen.MoveMouse(Zoom->X + Zoom->W / 2, Top + Row / 2);
    Idle(3);
    Click(Zoom->X + Zoom->W / 2, Top + Pick * Row + Row / 2);
    Idle();
  };
  Pick(Case->W / 708.0, 1);
  ASSERT_EQ(Host->SizeWindows, (std::vector<std::pair<int, int>>{{708, 552}})) << "100 % is always offered";
  Host->SizeWindows.clear();
  Pick(1.0, 5);
  if (Case->Offers200) {
    EXPECT_EQ(Host->SizeWindows, (std::vector<std::pair<int, int>>{{1416, 1104}}));
  } else {
    EXPECT_TRUE(Host->SizeWindows.empty()) << "200 % cannot be chosen";
  }
  Screen.Key(TTestKey::Escape);
  Screen.Key(TTestKey::Escape);
  Idle();
  Host->EditClose();
}

}  // namespace
