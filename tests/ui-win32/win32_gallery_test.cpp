// The gallery in a real win32 window (under wine and Xvfb here), driven with SendInput, against
// the headless rendering.
#include <gtest/gtest.h>

#include "klDesktop.h"
#include "klGallery.h"
#include "klGalleryShots.h"
#include "klSkin.h"
#include "shared/klScreenCompare.h"

#include <windows.h>

#include <cstring>

namespace {

// TearDown deactivates the skin so that each test starts without one.
class Win32Test : public ::testing::Test {
protected:
  void TearDown() override { DeactivateSkin(); }
  // The host: a borderless top-level window at the screen's corner, and its message loop.
  HWND MakeHost(int W, int H) {
    WNDCLASSW C{};
    C.lpfnWndProc = DefWindowProcW;
    C.hInstance = GetModuleHandleW(nullptr);
    C.lpszClassName = L"HarmoloTestHost";
    RegisterClassW(&C);
    // The borderless window sits at the screen origin, so window coordinates equal screen
    // coordinates, and Grab and MoveTo rely on that.
    HWND Host = CreateWindowExW(0, L"HarmoloTestHost", L"Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, W, H,
                                nullptr, nullptr, C.hInstance, nullptr);
    SetForegroundWindow(Host);
    return Host;
  }
  void Pump(int Rounds = 30) {
    for (int I = 0; I < Rounds; ++I) {
      MSG M;
      while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
      }
      // Each round drains the message queue, lets the platform run its idle work, then sleeps 5
      // ms; the default 30 rounds take at least 150 ms.
      Platform().Idle();
      Sleep(5);
    }
  }
  void Send(DWORD Flags, TPoint P = {}) {
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags;
    if (Flags & MOUSEEVENTF_ABSOLUTE) {
      // Absolute input is scaled to 0–65535 across the screen: on a 1024-pixel-wide screen, x =
      // 1023 gives 65535.
      In.mi.dx = LONG(P.X * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
      In.mi.dy = LONG(P.Y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    }
    SendInput(1, &In, sizeof In);
    Pump();
  }
  void MoveTo(TPoint P) { Send(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, P); }
  void Click(TPoint P) {
    MoveTo(P);
    // Button events without coordinates act at the current cursor position, which is why Click
    // moves first.
    Send(MOUSEEVENTF_LEFTDOWN);
    Send(MOUSEEVENTF_LEFTUP);
  }
  void Key(WORD Vk) {
    INPUT In[2] = {};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = Vk;
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Key down and key up go in one call.
    SendInput(2, In, sizeof(INPUT));
    Pump();
  }
  TImage Grab(const TRect& R) {
    HDC Screen = GetDC(nullptr);
    HDC Mem = CreateCompatibleDC(Screen);
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    BI.bmiHeader.biWidth = R.W;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as in TImage.
    BI.bmiHeader.biHeight = -R.H;
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    HBITMAP Bmp = CreateDIBSection(Screen, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Mem, Bmp);
    BitBlt(Mem, 0, 0, R.W, R.H, Screen, R.X, R.Y, SRCCOPY);
    // GDI output is flushed before the pixels are read through Bits.
    GdiFlush();
    TImage Out(R.W, R.H);
    std::memcpy(Out.Data(), Bits, size_t(R.W) * size_t(R.H) * 4);
    SelectObject(Mem, Old);
    DeleteObject(Bmp);
    DeleteDC(Mem);
    ReleaseDC(nullptr, Screen);
    return Out;
  }
  static TPoint Centre(TWidget* W) {
    TRect R = W->WindowRect();
    // Returns a point 20 pixels right and 10 pixels down from the widget's top-left corner.
    return {R.X + 20, R.Y + 10};
  }
};

TEST_F(Win32Test, GalleryWithMenuOpenLooksAsRenderedHeadless) {
  TImage Want = RenderGallery("Carbon", TGalleryState::Menu);
  HWND Host = MakeHost(TGalleryWindow::kWidth, TGalleryWindow::kHeight);
  ActivateSkin("Carbon");
  {
    TGalleryWindow G;
    G.Open(Host, {0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight});
    G.txtName->SetFocus();
    G.txtName->Select(5, 3);
    Pump();
    // Puts the pointer over OK before the menu opens; the later moves take it into the menu.
    MoveTo({G.btnOK->WindowRect().X + 20, G.btnOK->WindowRect().Y + 10});
    Click(Centre(G.btnMenu));
    ASSERT_TRUE(G.ddmMenu.IsOpen());
    TRect M = G.ddmMenu.OpenWindows().front()->ScreenBounds();
    // This point opens a second popup, as the next assertion requires.
    MoveTo({M.X + 40, M.Y + 4 + 24 * 7 + 9 * 3 + 12});
    ASSERT_EQ(G.ddmMenu.OpenWindows().size(), 2u);
    TRect S = G.ddmMenu.OpenWindows()[1]->ScreenBounds();
    MoveTo({S.X + 40, S.Y + 4 + 24 * 2 + 12});
    Pump(60);

    TImage Got = Grab({0, 0, Want.Width(), Want.Height()});
    // The window and both popups are compared, so the popups must match wherever they lie on the
    // screen.
    EXPECT_EQ(DifferingPixels(Got, Want, {{0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight}, M, S}, "win32"), 0);

    // The first Escape closes only the submenu; the second closes the menu with no choice made.
    Key(VK_ESCAPE);
    EXPECT_EQ(G.ddmMenu.OpenWindows().size(), 1u);
    Key(VK_ESCAPE);
    EXPECT_FALSE(G.ddmMenu.IsOpen());
    EXPECT_EQ(G.LastEvent, "menu: none");

    // While the box is open the gallery refuses input; Escape then answers it with no.
    Click(Centre(G.btnBox));
    ASSERT_FALSE(G.AcceptsInput());
    Key(VK_ESCAPE);
    EXPECT_EQ(G.LastEvent, "box: no");
  }
  Pump();
  DestroyWindow(Host);
}

// Alternates between destroying the host before and after the gallery. Either order must leave no
// desktop windows open.
TEST_F(Win32Test, SurvivesTheHostDestroyingTheParentFirst) {
  ActivateSkin("Light");
  for (int I = 0; I < 20; ++I) {
    HWND Host = MakeHost(300, 200);
    auto G = std::make_unique<TGalleryWindow>();
    G->Open(Host, {0, 0, 300, 200});
    Pump(1);
    if (I % 2) DestroyWindow(Host);
    G.reset();
    if (!(I % 2)) DestroyWindow(Host);
    Pump(1);
  }
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
}

}  // namespace
