/*
 * Drives a Windows desktop for UI tests. Mouse and keyboard input are sent with SendInput, screen
 * pixels are copied through a GDI DIB section, and this process's visible top-level windows are
 * found with EnumWindows. A borderless popup serves as the host window. Sync pumps this thread's
 * messages. Each input call syncs after sending, and each grab or window query syncs first, so the
 * effects of earlier calls have been handled before a test looks. THostWindow keeps its screen
 * rectangle in FBounds, so Grab reads that rectangle, and it stores the window handle as an
 * integer that is zero once destroyed.
 */
#include "klTestScreen.h"

#include <windows.h>

#include <stdexcept>

namespace {

// The part of a host's message loop a test needs: what waits for this thread is handled.
void PumpMessages() {
  MSG M;
  while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&M);
    DispatchMessageW(&M);
  }
}

// X and Y are used only with MOUSEEVENTF_ABSOLUTE, and Data carries the wheel amount for
// MOUSEEVENTF_WHEEL.
void SendMouse(DWORD Flags, int X = 0, int Y = 0, DWORD Data = 0) {
  INPUT In{};
  In.type = INPUT_MOUSE;
  In.mi.dwFlags = Flags;
  In.mi.mouseData = Data;
  if (Flags & MOUSEEVENTF_ABSOLUTE) {
    // Absolute coordinates are spread over 0..65535 across the primary screen. For a
    // 1920-pixel-wide screen, X 959 gives 959*65535/1919 = 32750, and X 1919 gives 65535.
    In.mi.dx = LONG(X * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    In.mi.dy = LONG(Y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  }
  SendInput(1, &In, sizeof In);
}

struct TFound {
  HWND Except;
  std::vector<std::pair<HWND, TScreenRect>> Windows;
};

BOOL CALLBACK Collect(HWND H, LPARAM P) {
  auto* F = reinterpret_cast<TFound*>(P);
  DWORD Pid = 0;
  GetWindowThreadProcessId(H, &Pid);
  // Skips the excluded window, windows of other processes and hidden windows; returning TRUE keeps
  // the enumeration going.
  if (H == F->Except || Pid != GetCurrentProcessId() || !IsWindowVisible(H)) return TRUE;
  RECT R;
  GetWindowRect(H, &R);
  F->Windows.push_back({H, {R.left, R.top, R.right - R.left, R.bottom - R.top}});
  return TRUE;
}

// The result runs from the bottom window to the topmost, with screen rectangles taken from
// GetWindowRect.
std::vector<std::pair<HWND, TScreenRect>> OurTopLevels(HWND Except) {
  TFound F{Except, {}};
  EnumWindows(&Collect, reinterpret_cast<LPARAM>(&F));
  return {F.Windows.rbegin(), F.Windows.rend()};  // EnumWindows lists the top first
}

const wchar_t* HostClass() {
  // The static initialiser registers the window class once, on the first call. The brush splits
  // kBackground as 0xRRGGBB; for example, 0x102030 gives RGB(0x10, 0x20, 0x30).
  static const wchar_t* Name = [] {
    WNDCLASSW C{};
    C.lpfnWndProc = DefWindowProcW;
    C.hInstance = GetModuleHandleW(nullptr);
    C.hbrBackground = CreateSolidBrush(RGB((THostWindow::kBackground >> 16) & 0xFF, (THostWindow::kBackground >> 8) & 0xFF,
                                           THostWindow::kBackground & 0xFF));
    C.lpszClassName = L"HarmoloTestHostWindow";
    RegisterClassW(&C);
    return C.lpszClassName;
  }();
  return Name;
}

}  // namespace

TTestScreen::TTestScreen() {}
TTestScreen::~TTestScreen() {}

void TTestScreen::Sync() {
  // Three rounds of pumping with short sleeps give messages that are posted in reply to earlier
  // ones a chance to arrive and be handled.
  for (int I = 0; I < 3; ++I) {
    PumpMessages();
    Sleep(2);
  }
}

TScreenPicture TTestScreen::Grab(const TScreenRect& R) {
  Sync();
  TScreenPicture Out;
  HDC Screen = GetDC(nullptr);
  HDC Mem = CreateCompatibleDC(Screen);
  BITMAPINFO BI{};
  BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BI.bmiHeader.biWidth = R.W;
  // A negative height makes the DIB top-down, so Bits starts at the screen's top row and Pixels is
  // laid out row by row from the top.
  BI.bmiHeader.biHeight = -R.H;
  BI.bmiHeader.biPlanes = 1;
  BI.bmiHeader.biBitCount = 32;
  void* Bits = nullptr;
  HBITMAP Bmp = CreateDIBSection(Screen, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = SelectObject(Mem, Bmp);
  BitBlt(Mem, 0, 0, R.W, R.H, Screen, R.X, R.Y, SRCCOPY);
  GdiFlush();
  Out.W = R.W, Out.H = R.H;
  const auto* P = static_cast<const uint32_t*>(Bits);
  Out.Pixels.assign(P, P + size_t(R.W) * size_t(R.H));
  // A 32-bit DIB pixel reads as 0x00RRGGBB; the mask clears the unused top byte so pixels compare
  // equal to plain 0xRRGGBB colours.
  for (uint32_t& X : Out.Pixels) X &= 0xFFFFFF;
  SelectObject(Mem, Old);
  DeleteObject(Bmp);
  DeleteDC(Mem);
  ReleaseDC(nullptr, Screen);
  return Out;
}

void TTestScreen::MoveMouse(int X, int Y) {
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, X, Y);
  Sync();
}

void TTestScreen::Button(int B, bool Down) {
  // Button numbers follow the X11 scheme: 2 middle, 3 right, 4 and 5 wheel up and down, and any
  // other number left. The wheel moves only on press, so a press and release give one notch of
  // WHEEL_DELTA.
  if (B == 4 || B == 5) {
    if (Down) SendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(B == 4 ? WHEEL_DELTA : -WHEEL_DELTA));
  } else if (B == 3) {
    SendMouse(Down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
  } else if (B == 2) {
    SendMouse(Down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP);
  } else {
    SendMouse(Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  }
  Sync();
}

void TTestScreen::Key(TTestKey K) {
  // Any key other than Escape, Tab or Return is sent as the Down arrow.
  WORD Vk = K == TTestKey::Escape ? VK_ESCAPE : K == TTestKey::Tab ? VK_TAB : K == TTestKey::Return ? VK_RETURN : VK_DOWN;
  INPUT In[2] = {};
  In[0].type = In[1].type = INPUT_KEYBOARD;
  In[0].ki.wVk = In[1].ki.wVk = Vk;
  In[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, In, sizeof(INPUT));
  Sync();
}

void TTestScreen::Type(const std::string& Text) {
  for (char Ch : Text) {
    // LOBYTE keeps the virtual-key code and drops the shift-state byte that VkKeyScanW returns in
    // the high byte.
    const WORD Vk = LOBYTE(VkKeyScanW(wchar_t(Ch)));
    INPUT In[2] = {};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = Vk;
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, In, sizeof(INPUT));
  }
  Sync();
}

std::vector<TScreenRect> TTestScreen::TopLevelWindows(void* Except) {
  Sync();
  std::vector<TScreenRect> Out;
  for (auto& [H, R] : OurTopLevels(static_cast<HWND>(Except))) Out.push_back(R);
  return Out;
}

bool TTestScreen::CloseTopLevel(const TScreenRect& R) {
  // Only an exact rectangle match counts; the first match in bottom-to-top order is sent WM_CLOSE.
  // The message is only posted, so the window goes away when its messages are next pumped.
  for (auto& [H, Rect] : OurTopLevels(nullptr))
    if (Rect.X == R.X && Rect.Y == R.Y && Rect.W == R.W && Rect.H == R.H) return PostMessageW(H, WM_CLOSE, 0, 0) != 0;
  return false;
}

// Windows keeps the screen's DPI in the display settings, read when a program starts.
std::optional<std::string> TTestScreen::Resources() { return std::nullopt; }
bool TTestScreen::SetResources(const std::optional<std::string>&) { return false; }

THostWindow::THostWindow(TTestScreen& Screen, const TScreenRect& Bounds) : FScreen(Screen), FBounds(Bounds) {
  HWND H = CreateWindowExW(0, HostClass(), L"Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds.X, Bounds.Y,
                           Bounds.W, Bounds.H, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Throws before FHandle is set; the window is shown and brought forward only once it exists.
  if (!H) throw std::runtime_error("The host window cannot be created.");
  SetForegroundWindow(H);
  FHandle = reinterpret_cast<uintptr_t>(H);
  Screen.Sync();
}

THostWindow::~THostWindow() { Destroy(); }

void THostWindow::TakeFocus() {
  if (FHandle) {
    SetForegroundWindow(reinterpret_cast<HWND>(FHandle));
    SetFocus(reinterpret_cast<HWND>(FHandle));
  }
  FScreen.Sync();
}

void* THostWindow::Handle() const { return reinterpret_cast<void*>(FHandle); }

// FBounds changes even when the window is already destroyed, so a later Grab still reads the new
// rectangle.
void THostWindow::Resize(int W, int H) {
  FBounds.W = W, FBounds.H = H;
  if (FHandle) SetWindowPos(reinterpret_cast<HWND>(FHandle), nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER);
  FScreen.Sync();
}

void THostWindow::Move(int X, int Y) {
  FBounds.X = X, FBounds.Y = Y;
  if (FHandle) SetWindowPos(reinterpret_cast<HWND>(FHandle), nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  FScreen.Sync();
}

namespace {
std::vector<TScreenRect> ChildrenIn(HWND Parent) {
  std::vector<TScreenRect> Out;
  // Children are walked in Z order from GW_CHILD along GW_HWNDNEXT; a null parent gives an empty
  // list.
  for (HWND C = Parent ? GetWindow(Parent, GW_CHILD) : nullptr; C; C = GetWindow(C, GW_HWNDNEXT)) {
    RECT R;
    GetWindowRect(C, &R);
    // Converts the child's screen RECT, as two points, to the parent's client coordinates. For
    // example, a parent client at 100,100 and a child at screen 110,120 give 10,20.
    MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
    Out.push_back({int(R.left), int(R.top), int(R.right - R.left), int(R.bottom - R.top)});
  }
  return Out;
}
}  // namespace

std::vector<TScreenRect> THostWindow::ChildWindows() {
  FScreen.Sync();
  return ChildrenIn(reinterpret_cast<HWND>(FHandle));
}

std::vector<TScreenRect> THostWindow::WindowsInChild(size_t Child) {
  FScreen.Sync();
  HWND C = FHandle ? GetWindow(reinterpret_cast<HWND>(FHandle), GW_CHILD) : nullptr;
  // Child indexes the same Z order that ChildWindows lists; an index past the end yields an empty
  // list.
  for (size_t I = 0; C && I < Child; ++I) C = GetWindow(C, GW_HWNDNEXT);
  return C ? ChildrenIn(C) : std::vector<TScreenRect>{};
}

void THostWindow::Destroy() {
  // Destroy can be called more than once; after the first call the zero handle makes later calls,
  // and the destructor's call, do nothing.
  if (!FHandle) return;
  DestroyWindow(reinterpret_cast<HWND>(FHandle));
  FHandle = 0;
  FScreen.Sync();
}

// Copies whatever is on screen in FBounds, including any windows lying over the host.
TScreenPicture THostWindow::Grab() { return FScreen.Grab(FBounds); }
