// The editor in a real host window, through the library's exported entry point: the host's
// editor calls, real input, and what the window system shows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "klTestHost.h"
#include "klTestScreen.h"

namespace {

constexpr int kEditorWidth = 708, kEditorHeight = 552;
constexpr intptr_t kWheelNotice = 0x57686565;  // "Whee"

class HostingTest : public ::testing::Test {
protected:
  // The host's idle timer, with the window system catching up between its ticks.
  void Idle(int Rounds = 12) {
    for (int I = 0; I < Rounds; ++I) {
      Screen.Sync();
      Host->EditIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  static TScreenRect All(const TScreenPicture& P) { return {0, 0, P.W, P.H}; }
  static int HostPixels(const TScreenPicture& P) { return P.Count(THostWindow::kBackground, All(P)); }
  void Click(TScreenRect Window, int X, int Y, int Button = 1) {
    Screen.MoveMouse(Window.X + X, Window.Y + Y);
    Idle(3);
    Screen.Button(Button, true);
    Idle(3);
    Screen.Button(Button, false);
    Idle(6);
  }

  TTestScreen Screen;
  std::unique_ptr<TTestHost> Host = std::make_unique<TTestHost>(HarmoloLibraryPath());
};

TEST_F(HostingTest, EditorSizeIsKnownBeforeTheEditorOpens) {
  int W = 0, H = 0;
  ASSERT_TRUE(Host->EditGetRect(W, H));
  EXPECT_EQ(W, kEditorWidth);
  EXPECT_EQ(H, kEditorHeight);
  EXPECT_NE(Host->Effect()->flags & vst::effFlagsHasEditor, 0);
  THostWindow Window(Screen, {0, 0, W, H});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  ASSERT_TRUE(Host->EditGetRect(W, H));
  EXPECT_EQ(W, kEditorWidth);
  EXPECT_EQ(H, kEditorHeight);
  Host->EditClose();
}

TEST_F(HostingTest, EditorPaintsAllOfItsFrameAndLeavesItAsItWasWhenClosed) {
  THostWindow Window(Screen, {0, 0, kEditorWidth + 20, kEditorHeight + 20});
  Idle();
  TScreenPicture Before = Window.Grab();
  ASSERT_EQ(HostPixels(Before), Before.W * Before.H) << "the host window shows its own colour";

  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  TScreenPicture Open = Window.Grab();
  // At 0, 0 with its own size: every pixel of it is the editor's, the rest still the host's.
  EXPECT_EQ(Open.Count(THostWindow::kBackground, {0, 0, kEditorWidth, kEditorHeight}), 0);
  EXPECT_EQ(HostPixels(Open), Open.W * Open.H - kEditorWidth * kEditorHeight);
  EXPECT_LT(Open.Count(0x000000, {0, 0, kEditorWidth, kEditorHeight}), kEditorWidth * kEditorHeight)
      << "painted, not a window left black";

  Host->EditClose();
  Idle();
  TScreenPicture After = Window.Grab();
  EXPECT_EQ(HostPixels(After), After.W * After.H);
}

TEST_F(HostingTest, RealInputAndTheHostsWheelNoticeReachTheEditor) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  const TScreenRect Frame = Window.Bounds();
  // The pointer over the editor, a wheel turn with the host's notice before it, keys.
  Screen.MoveMouse(Frame.X + 350, Frame.Y + 300);
  Idle(3);
  EXPECT_EQ(Host->Dispatch(vst::effVendorSpecific, 0, kWheelNotice, nullptr, 0), 0);
  Screen.Button(4, true);
  Screen.Button(4, false);
  Screen.Button(5, true);
  Screen.Button(5, false);
  Screen.Key(TTestKey::Tab);
  Idle();
  EXPECT_EQ(HostPixels(Window.Grab()), 0);

  // The menu button of the heading bar drops the main menu down in a window of its own; Esc
  // closes it. (Only once the editor has its controls: a plain window has one colour.)
  TScreenPicture Shown = Window.Grab();
  std::set<uint32_t> Colours(Shown.Pixels.begin(), Shown.Pixels.end());
  if (Colours.size() > 2) {
    const size_t Windows = Screen.TopLevelWindows(Window.Handle()).size();
    Click(Frame, 19, 21);
    EXPECT_EQ(Screen.TopLevelWindows(Window.Handle()).size(), Windows + 1) << "the main menu";
    Screen.Key(TTestKey::Escape);
    Idle();
    EXPECT_EQ(Screen.TopLevelWindows(Window.Handle()).size(), Windows);
  }
  Host->EditClose();
}

// Hosts keep the keyboard focus on a window of their own. While a menu or a page of the editor
// is open, the keys the user types reach it all the same, wherever the pointer is.
TEST_F(HostingTest, OpenMenusAndPagesTakeTheKeyboardFromTheHostsFocusedWindow) {
  THostWindow Window(Screen, {0, 0, kEditorWidth + 40, kEditorHeight + 40});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  const TScreenRect Frame = Window.Bounds();
  const size_t Windows = Screen.TopLevelWindows(Window.Handle()).size();
  // The host takes the focus back and the pointer rests on the host's own part of its window.
  auto WithHostFocus = [&](const std::function<void()>& Send) {
    Window.TakeFocus();
    Screen.MoveMouse(Frame.X + kEditorWidth + 20, Frame.Y + kEditorHeight + 20);
    Idle(3);
    Send();
    Idle();
  };
  struct TCase {
    const char* What;
    int X, Y, Button;
  };
  const TCase Cases[] = {{"the main menu", 19, 21, 1}, {"a delay slider's value menu", 346, 78, 3}};
  for (const TCase& C : Cases) {
    Click(Frame, C.X, C.Y, C.Button);
    ASSERT_EQ(Screen.TopLevelWindows(Window.Handle()).size(), Windows + 1) << C.What << " opens";
    WithHostFocus([&] { Screen.Key(TTestKey::Escape); });
    EXPECT_EQ(Screen.TopLevelWindows(Window.Handle()).size(), Windows) << C.What << " closes on Escape";
  }

  // Typed into the chord setup page's first name field; the host then closes the editor on the
  // page, and the chunk it takes next holds the new name.
  Click(Frame, 645, 527);
  ASSERT_EQ(Window.WindowsInChild(0).size(), 1u) << "the chord setup page, in the editor's window";
  WithHostFocus([&] { Screen.Type("zq7"); });
  Host->EditClose();
  const std::vector<uint8_t> Chunk = Host->GetChunk(true);
  const std::string Bytes(Chunk.begin(), Chunk.end());
  const std::string Wide("z\0q\0007\0", 6);
  EXPECT_TRUE(Bytes.find("zq7") != std::string::npos || Bytes.find(Wide) != std::string::npos);
}

TEST_F(HostingTest, TwoInstancesEditorsLiveSideBySide) {
  TTestHost Second(HarmoloLibraryPath());
  // Side by side on the screen, each showing the part of its editor it has room for.
  THostWindow Left(Screen, {0, 0, 600, 380});
  THostWindow Right(Screen, {640, 400, 600, 380});
  ASSERT_TRUE(Host->EditOpen(Left.Handle()));
  ASSERT_TRUE(Second.EditOpen(Right.Handle()));
  Second.EditIdle();
  Idle();
  EXPECT_EQ(HostPixels(Left.Grab()), 0);
  EXPECT_EQ(HostPixels(Right.Grab()), 0);
  // One closes; the other keeps its window and its connection to the window system.
  Host->EditClose();
  Idle();
  Screen.MoveMouse(Right.Bounds().X + 300, Right.Bounds().Y + 200);
  for (int I = 0; I < 10; ++I) Second.EditIdle(), Screen.Sync();
  EXPECT_EQ(HostPixels(Left.Grab()), 600 * 380);
  EXPECT_EQ(HostPixels(Right.Grab()), 0);
  Second.EditClose();
}

// Hosts record Touch automation per gesture: a drag on a slider is one begin, its values and one
// end; so is a run of wheel steps on a knob, which ends once the wheel has been still a while.
TEST_F(HostingTest, ADragAndARunOfWheelStepsAreEachOneGesture) {
  constexpr int32_t kNote1Start = 0, kNote1VelocityScale = 4;
  constexpr int kSliderY = 45 + 9 + 12 + 12, kKnobX = 3 + 66 + 496 + 24, kKnobY = 45 + 9 + 29 + 24;
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  const TScreenRect F = Window.Bounds();
  // One gesture on Index: its begin, at least two values, its end, and nothing else.
  auto ExpectOneGesture = [&](int32_t Index) {
    const std::vector<std::pair<int32_t, int32_t>>& E = Host->Edits;
    ASSERT_GE(E.size(), 4u);
    EXPECT_EQ(E.front(), std::make_pair(int32_t(vst::audioMasterBeginEdit), Index));
    EXPECT_EQ(E.back(), std::make_pair(int32_t(vst::audioMasterEndEdit), Index));
    for (size_t I = 1; I + 1 < E.size(); ++I)
      EXPECT_EQ(E[I], std::make_pair(int32_t(vst::audioMasterAutomate), Index)) << "call " << I;
  };

  Screen.MoveMouse(F.X + 200, F.Y + kSliderY);
  Idle(3);
  Host->Edits.clear();
  Screen.Button(1, true);
  Idle(3);
  for (int X = 210; X <= 320; X += 10) Screen.MoveMouse(F.X + X, F.Y + kSliderY), Idle(2);
  Screen.Button(1, false);
  Idle();
  {
    SCOPED_TRACE("drag");
    ExpectOneGesture(kNote1Start);
  }

  Screen.MoveMouse(F.X + kKnobX, F.Y + kKnobY);
  Idle(3);
  Host->Edits.clear();
  for (int Step = 0; Step < 4; ++Step) {
    Screen.Button(4, true);
    Screen.Button(4, false);
    Idle(3);
  }
  EXPECT_TRUE(Host->Edits.empty() || Host->Edits.back().first != vst::audioMasterEndEdit) << "the run goes on";
  // Well past the wheel's quiet time.
  for (auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(1); std::chrono::steady_clock::now() < Until;)
    Idle(1);
  {
    SCOPED_TRACE("wheel");
    ExpectOneGesture(kNote1VelocityScale);
  }
  Host->EditClose();
}

// Ardour 7 crashes when a gesture begins on its VST 2 editor thread: there a drag gives its values
// alone.
TEST_F(HostingTest, ArdourIsGivenADragsValuesWithoutItsGesture) {
  constexpr int kSliderY = 45 + 9 + 12 + 12;
  Host->HostProductString = "Ardour";
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  const TScreenRect F = Window.Bounds();
  Screen.MoveMouse(F.X + 200, F.Y + kSliderY);
  Idle(3);
  Host->Edits.clear();
  Screen.Button(1, true);
  Idle(3);
  for (int X = 210; X <= 320; X += 10) Screen.MoveMouse(F.X + X, F.Y + kSliderY), Idle(2);
  Screen.Button(1, false);
  Idle();
  ASSERT_GE(Host->Edits.size(), 2u);
  for (const auto& E : Host->Edits) EXPECT_EQ(E, std::make_pair(int32_t(vst::audioMasterAutomate), 0));
  Host->EditClose();
}

// The chord setup page lies in the editor's own window, covering it exactly: when the host moves
// its window, the page goes along and shows the same; "Back" closes it.
TEST_F(HostingTest, TheChordSetupPageIsAWindowInTheEditorsAndMovesWithTheHostsWindow) {
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  const size_t TopLevels = Screen.TopLevelWindows(Window.Handle()).size();
  const TScreenPicture Editor = Window.Grab();
  Click(Window.Bounds(), 645, 528);  // "Chord Setup"
  EXPECT_EQ(Window.WindowsInChild(0), (std::vector<TScreenRect>{{0, 0, kEditorWidth, kEditorHeight}}));
  EXPECT_EQ(Screen.TopLevelWindows(Window.Handle()).size(), TopLevels) << "no window of its own on the screen";
  Screen.MoveMouse(1500, 1100);  // away, so that no button shows the pointer over it
  Idle();
  const TScreenPicture Page = Window.Grab();
  EXPECT_NE(Page.Pixels, Editor.Pixels) << "the page shows";
  Window.Move(240, 160);
  // A moved window is painted again when the window system gets to it (under wine a little later).
  for (int Round = 0; Round < 40 && Window.Grab().Pixels != Page.Pixels; ++Round) Idle(4);
  EXPECT_EQ(Window.Grab().Pixels, Page.Pixels) << "the page moved with the host's window";
  Click(Window.Bounds(), 645, 528);  // "Back", where "Chord Setup" was
  EXPECT_TRUE(Window.WindowsInChild(0).empty());
  Screen.MoveMouse(1500, 1100);
  Idle();
  EXPECT_NE(Window.Grab().Pixels, Page.Pixels) << "the note editor again";
  Host->EditClose();
}

// What hosts are known to do: idle without an editor, open twice, close twice, destroy their
// window first, and open and close many times in one process.
TEST_F(HostingTest, SurvivesWhatHostsDo) {
  Host->EditIdle();
  Host->EditClose();
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle(3);
  ASSERT_TRUE(Host->EditOpen(Window.Handle())) << "opened again without a close: a fresh editor";
  Idle();
  EXPECT_EQ(HostPixels(Window.Grab()), 0);
  Host->EditClose();
  Host->EditClose();
  Idle(3);
  EXPECT_EQ(HostPixels(Window.Grab()), kEditorWidth * kEditorHeight) << "nothing of either editor left";

  // The host destroys its window before it closes the editor; the editor may or may not have
  // heard of it at an idle call first.
  for (bool IdleBetween : {false, true}) {
    THostWindow Doomed(Screen, {0, 0, kEditorWidth, kEditorHeight});
    ASSERT_TRUE(Host->EditOpen(Doomed.Handle()));
    Idle(3);
    Doomed.Destroy();
    if (IdleBetween) Idle(3);
    Host->EditClose();
    Idle(2);
  }

  for (int I = 0; I < 100; ++I) {
    ASSERT_TRUE(Host->EditOpen(Window.Handle())) << "cycle " << I;
    Idle(2);
    Host->EditClose();
    Host->EditIdle();
  }
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  Idle();
  EXPECT_EQ(HostPixels(Window.Grab()), 0);
  // Closed by the host with its editor still open.
  Host.reset();
}

// The chord setup page opened in the library's editor in a host window while the host processes
// blocks: a press on a row's key sounds the row's chord from middle C for half a second, and
// closing the page or the editor mid-chord ends it at once.
TEST_F(HostingTest, AKeyOfTheChordSetupPageIsHeardUntilThePageOrTheEditorCloses) {
  constexpr int kBlock = 512, kHalfSecond = 22050;
  Host->SetSampleRate(44100);
  Host->SetBlockSize(kBlock);
  Host->Resume();
  THostWindow Window(Screen, {0, 0, kEditorWidth, kEditorHeight});
  ASSERT_TRUE(Host->EditOpen(Window.Handle()));
  // The host's idle timer and its audio running side by side.
  auto Run = [&](int Rounds) {
    for (int I = 0; I < Rounds; ++I) {
      Screen.Sync();
      Host->EditIdle();
      Host->ProcessBlock({}, kBlock);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  };
  auto Press = [&](int X, int Y) {
    const TScreenRect F = Window.Bounds();
    Screen.MoveMouse(F.X + X, F.Y + Y);
    Run(3);
    Screen.Button(1, true);
    Run(3);
    Screen.Button(1, false);
    Run(3);
  };
  struct TAt {
    int X, Y;
  };
  const TAt ChordSetup{645, 528}, Back{645, 528}, KeyC{33, 80};  // "Back" lies where "Chord Setup" does
  struct TNote {
    int64_t On = -1, Off = -1;  // in samples
  };
  auto Notes = [&] {
    std::map<int, std::vector<TNote>> R;
    for (const auto& E : Host->Received) {
      const int64_t At = E.Block * kBlock + E.DeltaFrames;
      if ((E.Status & 0xF0) == 0x90 && E.Data2 > 0) R[E.Data1].push_back({At, -1});
      else if ((E.Status & 0xE0) == 0x80 && !R[E.Data1].empty() && R[E.Data1].back().Off < 0) R[E.Data1].back().Off = At;
    }
    return R;
  };
  Run(12);
  Press(ChordSetup.X, ChordSetup.Y);
  Run(6);

  // Heard whole: the Major chord from middle C, every note off half a second after it began.
  Press(KeyC.X, KeyC.Y);
  Run(60);
  auto Heard = Notes();
  ASSERT_EQ(Heard.size(), 3u);
  for (int Note : {60, 64, 67}) {
    ASSERT_EQ(Heard[Note].size(), 1u) << Note;
    EXPECT_EQ(Heard[Note][0].Off - Heard[Note][0].On, kHalfSecond) << Note;
    EXPECT_EQ(Heard[Note][0].On, Heard[60][0].On) << Note;
  }

  // Cut short by "Back", then by the host closing the editor while the page is open.
  for (bool CloseEditor : {false, true}) {
    Host->Received.clear();
    if (CloseEditor) {
      // Past the double-click time: "Chord Setup" lies where "Back" was just pressed.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      Press(ChordSetup.X, ChordSetup.Y);
      Run(6);
    }
    Press(KeyC.X, KeyC.Y);
    if (CloseEditor) Host->EditClose();
    else Press(Back.X, Back.Y);
    Run(4);
    auto Cut = Notes();
    ASSERT_EQ(Cut.size(), 3u) << CloseEditor;
    for (auto& [Note, Times] : Cut) {
      ASSERT_EQ(Times.size(), 1u) << Note;
      EXPECT_GE(Times[0].Off, 0) << Note << (CloseEditor ? " editor closed" : " page closed");
      EXPECT_LT(Times[0].Off - Times[0].On, kHalfSecond / 2) << Note;
    }
  }
}

}  // namespace
