// Harmolo as a Winamp DSP plug-in: Config shows the editor in a window of its own and returns
// when the user closes it (Winamp may unload the library right after).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "klPluginLibrary.h"
#include "klTestHost.h"
#include "klTestScreen.h"
#include "klWinampDsp.h"

namespace {

typedef TWinampDSPHeader*(KLVST_CALL* TGetHeader)();

// The user, on a thread of their own while Config holds the player's: waits for the editor's
// window, takes its picture and closes it with the close box.
struct TUser {
  TScreenRect Frame;
  TScreenPicture Picture;
  bool Closed = false;
  void operator()(size_t WindowsBefore) {
    TTestScreen Screen;
    for (int Round = 0; Round < 2000 && Frame.W == 0; ++Round) {
      std::vector<TScreenRect> Now = Screen.TopLevelWindows();
      if (Now.size() > WindowsBefore) Frame = Now.back();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (Frame.W == 0) return;
    // The editor paints once it is built, which takes a while in a sanitizer build.
    for (int Round = 0; Round < 200; ++Round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Picture = Screen.Grab(Frame);
      if (Picture.Count(0x000000, {0, 0, Picture.W, Picture.H}) < Picture.W * Picture.H / 4) break;
    }
    Closed = Screen.CloseTopLevel(Frame);
  }
};

TEST(HostingWinamp, ConfigShowsTheEditorInAWindowOfItsOwnUntilTheUserClosesIt) {
  TPluginLibrary Library(HarmoloLibraryPath());
  auto GetHeader = reinterpret_cast<TGetHeader>(Library.Symbol("winampDSPGetHeader2"));
  ASSERT_NE(GetHeader, nullptr);
  TWinampDSPModule* Module = GetHeader()->getModule(0);
  ASSERT_NE(Module, nullptr);
  const size_t Before = TTestScreen().TopLevelWindows().size();

  // Before Init (as from Winamp's preferences page), and again once the module runs.
  for (bool Started : {false, true}) {
    if (Started) {
      ASSERT_EQ(Module->Init(Module), 0);
    }
    TUser User;
    std::thread Thread([&User, Before] { User(Before); });
    Module->Config(Module);  // returns once the window is closed
    Thread.join();
    ASSERT_TRUE(User.Closed) << "a window appeared and took the close";
    EXPECT_GE(User.Frame.W, 708);
    EXPECT_GE(User.Frame.H, 552);
    // The editor fills the window's client area: most of it is not black, unpainted area.
    EXPECT_LT(User.Picture.Count(0x000000, {0, 0, User.Picture.W, User.Picture.H}),
              User.Picture.W * User.Picture.H / 4);
    EXPECT_EQ(TTestScreen().TopLevelWindows().size(), Before) << "the window is gone";
  }
  Module->Quit(Module);
}

}  // namespace
