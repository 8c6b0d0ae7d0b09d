// The gallery in a real X11 window, driven with XTest input, against the headless rendering.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include "klDesktop.h"
#include "klGallery.h"
#include "klGalleryShots.h"
#include "klSkin.h"
#include "shared/klScreenCompare.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Open file descriptors of this process: a display connection is one.
int OpenFiles() {
  int N = 0;
  if (DIR* D = opendir("/proc/self/fd")) {
    while (readdir(D)) ++N;
    closedir(D);
  }
  return N;
}

// The test's own connection plays the host and the user.
class X11Test : public ::testing::Test {
protected:
  void SetUp() override {
    D = XOpenDisplay(nullptr);
    ASSERT_NE(D, nullptr) << "run under xvfb-run";
    int Ev, Er, Maj, Min;
    ASSERT_TRUE(XTestQueryExtension(D, &Ev, &Er, &Maj, &Min));
  }
  void TearDown() override {
    DeactivateSkin();
    if (D) XCloseDisplay(D);
  }
  Window MakeHost(int W, int H) {
    XSetWindowAttributes A{};
    A.override_redirect = True;  // placed exactly, whatever the window manager
    Window Host = XCreateWindow(D, DefaultRootWindow(D), 0, 0, unsigned(W), unsigned(H), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &A);
    XMapRaised(D, Host);
    XSync(D, False);
    return Host;
  }
  // The host's idle calls, until the server and the toolkit have caught up.
  void Pump(int Rounds = 20) {
    for (int I = 0; I < Rounds; ++I) {
      XSync(D, False);
      Platform().Idle();
      usleep(3000);
    }
  }
  void MoveTo(TPoint P) {
    XTestFakeMotionEvent(D, -1, P.X, P.Y, 0);
    Pump();
  }
  void Click(TPoint P) {
    MoveTo(P);
    XTestFakeButtonEvent(D, 1, True, 0);
    Pump();
    XTestFakeButtonEvent(D, 1, False, 0);
    Pump();
  }
  void Key(KeySym S) {
    KeyCode K = XKeysymToKeycode(D, S);
    XTestFakeKeyEvent(D, K, True, 0);
    XTestFakeKeyEvent(D, K, False, 0);
    Pump();
  }
  TImage Grab(const TRect& R) {
    XImage* X = XGetImage(D, DefaultRootWindow(D), R.X, R.Y, unsigned(R.W), unsigned(R.H), AllPlanes, ZPixmap);
    TImage Out(R.W, R.H);
    for (int Y = 0; Y < R.H; ++Y)
      for (int XX = 0; XX < R.W; ++XX) Out.SetPixel(XX, Y, TColor(XGetPixel(X, XX, Y)) | 0xFF000000u);
    XDestroyImage(X);
    return Out;
  }
  static TPoint Centre(TWidget* W) {
    TRect R = W->WindowRect();
    return {R.X + 20, R.Y + 10};
  }
  Display* D = nullptr;
};

TEST_F(X11Test, GalleryWithMenuOpenLooksAsRenderedHeadless) {
  TImage Want = RenderGallery("Carbon", TGalleryState::Menu);
  Window Host = MakeHost(TGalleryWindow::kWidth, TGalleryWindow::kHeight);
  ActivateSkin("Carbon");
  {
    TGalleryWindow G;
    G.Open(reinterpret_cast<void*>(uintptr_t(Host)), {0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight});
    G.txtName->SetFocus();
    G.txtName->Select(5, 3);
    Pump();
    MoveTo({G.btnOK->WindowRect().X + 20, G.btnOK->WindowRect().Y + 10});
    Click(Centre(G.btnMenu));
    ASSERT_TRUE(G.ddmMenu.IsOpen());
    TRect M = G.ddmMenu.OpenWindows().front()->ScreenBounds();
    MoveTo({M.X + 40, M.Y + 4 + 24 * 7 + 9 * 3 + 12});
    ASSERT_EQ(G.ddmMenu.OpenWindows().size(), 2u);
    TRect S = G.ddmMenu.OpenWindows()[1]->ScreenBounds();
    MoveTo({S.X + 40, S.Y + 4 + 24 * 2 + 12});
    Pump();

    TImage Got = Grab({0, 0, Want.Width(), Want.Height()});
    EXPECT_EQ(DifferingPixels(Got, Want, {{0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight}, M, S}, "x11"), 0);

    // Esc closes the submenu, then the menu; the opener hears "none".
    Key(XK_Escape);
    EXPECT_EQ(G.ddmMenu.OpenWindows().size(), 1u);
    Key(XK_Escape);
    EXPECT_FALSE(G.ddmMenu.IsOpen());
    EXPECT_EQ(G.LastEvent, "menu: none");

    // A press outside an open menu closes it.
    Click(Centre(G.btnMenu));
    ASSERT_TRUE(G.ddmMenu.IsOpen());
    Click({1200, 700});
    EXPECT_FALSE(G.ddmMenu.IsOpen());

    // The message box: the owner refuses a click, Esc answers No.
    Click(Centre(G.btnBox));
    ASSERT_FALSE(G.AcceptsInput());
    G.LastEvent.clear();
    Click(Centre(G.btnOK));
    EXPECT_EQ(G.LastEvent, "");
    Key(XK_Escape);
    EXPECT_EQ(G.LastEvent, "box: no");
    EXPECT_TRUE(G.AcceptsInput());

    // Typing reaches the focused edit field.
    Click(Centre(G.txtEmpty));
    Key(XK_End);
    Key(XK_5);
    EXPECT_EQ(G.txtEmpty->Text(), "645");
  }
  Pump();
  XDestroyWindow(D, Host);
  XSync(D, False);
}

TEST_F(X11Test, SurvivesTheHostDestroyingTheParentFirstAndLeavesNoConnection) {
  ActivateSkin("Light");
  int FilesBefore = OpenFiles();
  for (int I = 0; I < 20; ++I) {
    Window Host = MakeHost(300, 200);
    auto G = std::make_unique<TGalleryWindow>();
    G->Open(reinterpret_cast<void*>(uintptr_t(Host)), {0, 0, 300, 200});
    Pump(2);
    if (I % 2) {
      XDestroyWindow(D, Host);
      XSync(D, False);
      if (I % 4 == 1) Pump(2);  // sometimes the toolkit hears of it before the editor closes
    }
    G.reset();
    Pump(1);
    if (!(I % 2)) XDestroyWindow(D, Host);
  }
  XSync(D, False);
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
  // The toolkit's own display connection closed with its last window.
  EXPECT_EQ(OpenFiles(), FilesBefore);
}

// The window system reports an error late, at the next question asked of it: a picture put into
// the window after the host destroyed its parent must not reach the host's error handler (Xlib's
// default one ends the process).
TEST_F(X11Test, PicturesForAWindowWhoseParentIsGoneRaiseNoErrorInTheHost) {
  ActivateSkin("Luna");
  Window Host = MakeHost(300, 200);
  auto G = std::make_unique<TGalleryWindow>();
  G->Open(reinterpret_cast<void*>(uintptr_t(Host)), {0, 0, 300, 200});
  Pump(2);
  XDestroyWindow(D, Host);
  XSync(D, False);
  G->InvalidateWindowRect({0, 0, 300, 200});
  G->Update();  // before the toolkit has heard of it
  (void)Platform().CursorPos();
  Pump(3);
  G.reset();
  Pump(1);
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
}

}  // namespace
