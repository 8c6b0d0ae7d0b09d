// The win32 backend: the editor is a child of the host's HWND; popups and dialogs are owned by the
// host's top-level window; the window class is registered once per library under a name unique to
// this module instance and unregistered with the last window and at unload; WM_PAINT blits only
// the update region; timers live on our own windows; keys are kept from the host (WM_GETDLGCODE).
#include "klCommon.h"
#include "klDesktop.h"
#include "klFont.h"
#include "klWindow.h"

#include <windows.h>
#include <windowsx.h>

#include "klWin32Parts.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 10;

// This module's own handle (the plug-in DLL, not the host's executable).
HINSTANCE ModuleHandle() {
  HMODULE M = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleHandle), &M);
  return M;
}

LRESULT CALLBACK WndProc(HWND H, UINT Msg, WPARAM WP, LPARAM LP);

// One class per loaded copy of the library: its name carries the module's address.
class TWindowClass {
public:
  ~TWindowClass() { Unregister(); }
  const wchar_t* Acquire() {
    // A class whose unregistering failed (a window of it was still being destroyed) is reused.
    if (FCount++ == 0 && !FAtom) {
      wchar_t Buf[64];
      std::swprintf(Buf, 64, L"HarmoloUi%p", static_cast<void*>(ModuleHandle()));
      FName = Buf;
      WNDCLASSEXW C{};
      C.cbSize = sizeof C;
      C.style = CS_DBLCLKS;
      C.lpfnWndProc = WndProc;
      C.hInstance = ModuleHandle();
      C.hCursor = LoadCursor(nullptr, IDC_ARROW);
      C.lpszClassName = FName.c_str();
      FAtom = RegisterClassExW(&C);
      if (!FAtom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) FAtom = 1;
      if (!FAtom) {
        --FCount;
        throw EklError("The window class cannot be registered.");
      }
    }
    return FName.c_str();
  }
  void Release() {
    if (FCount > 0 && --FCount == 0) Unregister();
  }
  // After the last window's final message: the class can go now.
  void Retry() {
    if (FCount == 0) Unregister();
  }
  bool Registered() const { return FAtom != 0; }

private:
  // Fails while a window of the class still exists; then the next Release or the unload retries.
  void Unregister() {
    if (FAtom && UnregisterClassW(FName.c_str(), ModuleHandle())) FAtom = 0;
  }
  int FCount = 0;
  ATOM FAtom = 0;
  std::wstring FName;
};
TWindowClass GClass;

class TW32Window;
std::map<HWND, TW32Window*> GWindows;
// How deep in our window procedure this thread is. A handler may run the message loop again (the
// host resizing its window when the zoom changes, a modal box): windows closed meanwhile are
// deleted only once the outermost handler has returned, never under one still running.
thread_local int GHandlerDepth = 0;
struct THandlerDepth {
  THandlerDepth() { ++GHandlerDepth; }
  ~THandlerDepth() { --GHandlerDepth; }
};
void UpdateKeyHook();

class TW32Platform : public TPlatform {
public:
  std::unique_ptr<IPlatformWindow> NewWindow(TWindow& W, const TWindowParams& P) override;
  uint64_t NowMs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void Idle() override {
    TDesktop::Get().RunTimers(NowMs());
    if (GHandlerDepth == 0) TDesktop::Get().Settle();
    UpdateKeyHook();
  }
  bool WaitForEvents(int Ms) override {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(Ms), QS_ALLINPUT);
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
      if (M.message == WM_QUIT) {
        // Not ours: the application's own loop must still see it.
        PostQuitMessage(static_cast<int>(M.wParam));
        return false;
      }
      TranslateMessage(&M);
      DispatchMessageW(&M);
    }
    return true;
  }
  double SystemScale(void* NativeHandle) override { return Win32SystemScale(NativeHandle); }
  TRect WorkArea(void* NativeHandle) override { return Win32WorkArea(NativeHandle, ScreenRect()); }
  TRect ScreenRect() override {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  std::string ClipboardText() override { return Win32ClipboardText(); }
  void SetClipboardText(const std::string& T) override { Win32SetClipboardText(T); }
  bool IsLeftButtonDown() override {
    return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000;
  }
  bool IsRightButtonDown() override {
    return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON) & 0x8000;
  }
  TPoint CursorPos() override {
    POINT P{};
    GetCursorPos(&P);
    return {P.x, P.y};
  }
  void FlushMouseMessages() override {
    MSG M;
    while (PeekMessageW(&M, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
  }
  void ClickAt(TPoint S, TMouseButton B = TMouseButton::Left) override {
    // Another program's window (the host's) had the press already: only ours refused it.
    if (!GWindows.count(WindowFromPoint(POINT{S.X, S.Y}))) return;
    SetCursorPos(S.X, S.Y);
    INPUT In[2] = {};
    In[0].type = In[1].type = INPUT_MOUSE;
    bool Right = B == TMouseButton::Right, Middle = B == TMouseButton::Middle;
    In[0].mi.dwFlags = Right ? MOUSEEVENTF_RIGHTDOWN : Middle ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_LEFTDOWN;
    In[1].mi.dwFlags = Right ? MOUSEEVENTF_RIGHTUP : Middle ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_LEFTUP;
    SendInput(2, In, sizeof(INPUT));
  }
  void Beep() override { MessageBeep(MB_OK); }
};

class TW32Window : public IPlatformWindow {
public:
  TW32Window(TWindow& W, const TWindowParams& P) : FWindow(W), FKind(P.Kind) {
    const wchar_t* Cls = GClass.Acquire();
    HWND Parent = static_cast<HWND>(P.ParentHandle);
    TRect B = P.Bounds;
    DWORD Style = 0, Ex = 0;
    HWND Owner = nullptr;
    if ((P.Kind == TWindowKind::Child || P.Kind == TWindowKind::Page) && Parent) {
      Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    } else if (P.Kind == TWindowKind::Child) {
      // No host window (the gallery): a plain framed window of the client size asked for.
      Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      RECT R{0, 0, B.W, B.H};
      AdjustWindowRectEx(&R, Style, FALSE, 0);
      FFrame = {R.left, R.top, R.right - R.left - B.W, R.bottom - R.top - B.H};
      B = {CW_USEDEFAULT, CW_USEDEFAULT, R.right - R.left, R.bottom - R.top};
    } else {
      // Menus and dialogs may extend past the editor: owned by the host's top-level window.
      Style = WS_POPUP;
      Ex = P.Kind == TWindowKind::Popup ? (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST) : WS_EX_TOOLWINDOW;
      if (P.Owner && P.Owner->Native())
        Owner = GetAncestor(static_cast<HWND>(P.Owner->Native()->NativeHandle()), GA_ROOT);
      Parent = Owner;
    }
    FHwnd = CreateWindowExW(Ex, Cls, L"", Style, B.X, B.Y, B.W, B.H, Parent, nullptr, ModuleHandle(), nullptr);
    if (!FHwnd) {
      GClass.Release();
      throw EklError("The window cannot be created.");
    }
    GWindows[FHwnd] = this;
    SetWindowLongPtrW(FHwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (P.Kind != TWindowKind::Popup) SetTimer(FHwnd, kTickTimer, kTickMs, nullptr);
  }
  ~TW32Window() override {
    if (FHwnd) {
      HWND H = FHwnd;
      FHwnd = nullptr;
      GWindows.erase(H);
      SetWindowLongPtrW(H, GWLP_USERDATA, 0);
      if (GetCapture() == H) ReleaseCapture();
      DestroyWindow(H);  // its timer goes with it
    }
    UpdateKeyHook();
    GClass.Release();
  }
  void Present(const TRect& R) override {
    if (!FHwnd) return;
    RECT Rc{R.X, R.Y, R.Right(), R.Bottom()};
    InvalidateRect(FHwnd, &Rc, FALSE);
  }
  void Paint() {
    PAINTSTRUCT PS;
    HDC DC = BeginPaint(FHwnd, &PS);
    TImage& Buf = FWindow.Buffer();
    TRect R = TRect{PS.rcPaint.left, PS.rcPaint.top, PS.rcPaint.right - PS.rcPaint.left, PS.rcPaint.bottom - PS.rcPaint.top}
                  .Intersect({0, 0, Buf.Width(), Buf.Height()});
    if (!R.Empty()) {
      BITMAPINFO BI{};
      BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      BI.bmiHeader.biWidth = Buf.Width();
      BI.bmiHeader.biHeight = -Buf.Height();  // top-down
      BI.bmiHeader.biPlanes = 1;
      BI.bmiHeader.biBitCount = 32;
      BI.bmiHeader.biCompression = BI_RGB;
      // Rows from the top of the region; SetDIBitsToDevice counts scan lines from the DIB's bottom.
      SetDIBitsToDevice(DC, R.X, R.Y, DWORD(R.W), DWORD(R.H), R.X, Buf.Height() - R.Bottom(), 0, UINT(Buf.Height()),
                        Buf.Data(), &BI, DIB_RGB_COLORS);
    }
    EndPaint(FHwnd, &PS);
  }
  void SetBounds(const TRect& B) override {
    if (!FHwnd) return;
    SetWindowPos(FHwnd, nullptr, B.X, B.Y, B.W + FFrame.W, B.H + FFrame.H, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  TPoint ScreenOrigin() const override {
    POINT P{0, 0};
    if (FHwnd) ClientToScreen(FHwnd, &P);
    return {P.x, P.y};
  }
  void Show(bool V) override {
    if (!FHwnd) return;
    ShowWindow(FHwnd, !V ? SW_HIDE : FKind == TWindowKind::Popup ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (V && (FKind == TWindowKind::Dialog || FKind == TWindowKind::Page)) SetFocus(FHwnd);
    if (V) UpdateWindow(FHwnd);
    UpdateKeyHook();
  }
  void Raise() override {
    if (FHwnd) SetWindowPos(FHwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  void SetCursor(TCursor C) override { FCursor = C; }
  void CaptureMouse(bool On) override {
    if (!FHwnd) return;
    if (On) SetCapture(FHwnd);
    else if (GetCapture() == FHwnd) ReleaseCapture();
  }
  void SetTitle(const std::string& T) override {
    if (FHwnd) SetWindowTextW(FHwnd, Win32Wide(T).c_str());
  }
  void* NativeHandle() const override { return FHwnd; }

  TWindow& FWindow;
  TWindowKind FKind;
  HWND FHwnd = nullptr;
  TRect FFrame;
  TCursor FCursor = TCursor::Default;
  bool FTracking = false;
};

std::unique_ptr<IPlatformWindow> TW32Platform::NewWindow(TWindow& W, const TWindowParams& P) {
  return std::make_unique<TW32Window>(W, P);
}

TShiftState Shift() {
  return ((GetKeyState(VK_SHIFT) & 0x8000) ? ssShift : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? ssCtrl : 0) |
         ((GetKeyState(VK_MENU) & 0x8000) ? ssAlt : 0) | ((GetKeyState(VK_LBUTTON) & 0x8000) ? ssLeft : 0) |
         ((GetKeyState(VK_RBUTTON) & 0x8000) ? ssRight : 0);
}

// While a menu is up its newest level holds the capture, so presses anywhere reach us; a press
// over another of our windows goes to that window, one elsewhere closes the menu.
TW32Window* ReRoute(TW32Window* W, TPoint& Local) {
  POINT P{Local.X, Local.Y};
  ClientToScreen(W->FHwnd, &P);
  RECT R;
  GetClientRect(W->FHwnd, &R);
  if (Local.X >= 0 && Local.Y >= 0 && Local.X < R.right && Local.Y < R.bottom) return W;
  HWND Under = WindowFromPoint(P);
  auto It = GWindows.find(Under);
  if (It == GWindows.end()) return nullptr;
  ScreenToClient(Under, &P);
  Local = {P.x, P.y};
  return It->second;
}

void UpdatePopupCapture() {
  if (!TDesktop::Get().Popup()) return;
  TW32Window* Newest = nullptr;
  for (auto& [H, W] : GWindows)
    if (W->FKind == TWindowKind::Popup && IsWindowVisible(H)) Newest = W;
  if (Newest && GetCapture() != Newest->FHwnd) SetCapture(Newest->FHwnd);
}

// Hosts keep the keyboard focus on a window of their own, and a menu never takes it (nor does a
// page the host's window took it back from): while a menu or a page is up, a hook on this thread's
// queue hands it the keys meant for windows not ours, before the host translates and dispatches
// them. The hook goes when the last one closes, and always before the library can be unloaded.
HHOOK GKeyHook = nullptr;
HWND GKeyTarget = nullptr;

LRESULT CALLBACK KeyHookProc(int Code, WPARAM WP, LPARAM LP) {
  if (Code == HC_ACTION && WP == PM_REMOVE && GKeyTarget) {
    MSG* M = reinterpret_cast<MSG*>(LP);
    const UINT K = M->message;
    const bool Key = K == WM_KEYDOWN || K == WM_KEYUP || K == WM_SYSKEYDOWN || K == WM_SYSKEYUP || K == WM_CHAR ||
                     K == WM_SYSCHAR;
    if (Key && !GWindows.count(M->hwnd)) M->hwnd = GKeyTarget;
  }
  return CallNextHookEx(GKeyHook, Code, WP, LP);
}

void UpdateKeyHook() {
  HWND Target = nullptr;
  if (TDesktop::Get().Popup()) {
    for (auto& [H, W] : GWindows)
      if (W->FKind == TWindowKind::Popup && IsWindowVisible(H)) Target = H;
  } else if (TWindow* Active = TDesktop::Get().ActiveWindow()) {
    for (auto& [H, W] : GWindows)
      if (&W->FWindow == Active && (W->FKind == TWindowKind::Dialog || W->FKind == TWindowKind::Page) &&
          IsWindowVisible(H))
        Target = H;
  }
  GKeyTarget = Target;
  if (Target && !GKeyHook) GKeyHook = SetWindowsHookExW(WH_GETMESSAGE, KeyHookProc, nullptr, GetCurrentThreadId());
  if (!Target && GKeyHook) {
    UnhookWindowsHookEx(GKeyHook);
    GKeyHook = nullptr;
  }
}

LRESULT CALLBACK WndProc(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  auto* W = reinterpret_cast<TW32Window*>(GetWindowLongPtrW(H, GWLP_USERDATA));
  if (!W) {
    LRESULT R = DefWindowProcW(H, Msg, WP, LP);
    if (Msg == WM_NCDESTROY) GClass.Retry();
    return R;
  }
  TWindow& TW = W->FWindow;
  TPoint Local{GET_X_LPARAM(LP), GET_Y_LPARAM(LP)};
  const THandlerDepth Depth;
  auto Done = [] {
    if (GHandlerDepth > 1) return;
    TDesktop::Get().Settle();
    UpdatePopupCapture();
    UpdateKeyHook();
  };
  switch (Msg) {
    case WM_PAINT: W->Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
      return W->FKind == TWindowKind::Popup ? MA_NOACTIVATE : DefWindowProcW(H, Msg, WP, LP);
    case WM_TIMER:
      if (WP == kTickTimer) {
        TDesktop::Get().RunTimers(Platform().NowMs());
        Done();
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(LP) == HTCLIENT) {
        static const LPCWSTR Shapes[] = {IDC_ARROW, IDC_IBEAM, IDC_HAND, IDC_SIZEALL, IDC_SIZENS};
        ::SetCursor(LoadCursor(nullptr, Shapes[int(W->FCursor)]));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: {
      if (!W->FTracking) {
        TRACKMOUSEEVENT T{sizeof T, TME_LEAVE, H, 0};
        W->FTracking = TrackMouseEvent(&T);
      }
      TW32Window* To = W->FKind == TWindowKind::Popup ? ReRoute(W, Local) : W;
      if (To) To->FWindow.HandleMouseMove(Local, Shift());
      Done();
      return 0;
    }
    case WM_MOUSELEAVE:
      W->FTracking = false;
      TW.HandleMouseLeave();
      Done();
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      TMouseButton B = (Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONDBLCLK) ? TMouseButton::Right
                       : (Msg == WM_MBUTTONDOWN || Msg == WM_MBUTTONDBLCLK) ? TMouseButton::Middle : TMouseButton::Left;
      bool Double = Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
      TW32Window* To = W->FKind == TWindowKind::Popup ? ReRoute(W, Local) : W;
      if (!To) {
        TDesktop::Get().PressOutside();
        Done();
        return 0;
      }
      // Keys come to us once the editor is clicked; hosts keep them otherwise.
      if (To->FKind != TWindowKind::Popup) SetFocus(To->FHwnd);
      To->FWindow.HandleMouseDown(Local, B, Shift(), Double);
      Done();
      return 0;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      TMouseButton B = Msg == WM_RBUTTONUP ? TMouseButton::Right : Msg == WM_MBUTTONUP ? TMouseButton::Middle : TMouseButton::Left;
      TW32Window* To = W->FKind == TWindowKind::Popup ? ReRoute(W, Local) : W;
      if (To) To->FWindow.HandleMouseUp(Local, B, Shift());
      Done();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Screen coordinates, and sent to the focused window rather than the one under the pointer.
      POINT P{GET_X_LPARAM(LP), GET_Y_LPARAM(LP)};
      ScreenToClient(H, &P);
      TW.HandleWheel({P.x, P.y}, GET_WHEEL_DELTA_WPARAM(WP), Shift());
      Done();
      return 0;
    }
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
      TWindow* To = TDesktop::Get().ActiveWindow() ? TDesktop::Get().ActiveWindow() : &TW;
      To->HandleKeyDown(int(WP), Shift());
      Done();
      return 0;
    }
    case WM_CHAR: {
      if (WP >= 32 && WP != 127 && !(WP >= 0xD800 && WP <= 0xDFFF)) {
        TWindow* To = TDesktop::Get().ActiveWindow() ? TDesktop::Get().ActiveWindow() : &TW;
        To->HandleChar(char32_t(WP));
      }
      Done();
      return 0;
    }
    case WM_SYSCHAR: return 0;  // Alt+letter: accelerators, handled at key down
    case WM_CLOSE:
      TW.CloseModal(TModalResult::Cancel);
      Done();
      return 0;
    case WM_DESTROY:
      // Destroyed with its parent by the host: forget the handle, never touch it again.
      if (W->FHwnd == H) {
        GWindows.erase(H);
        W->FHwnd = nullptr;
        SetWindowLongPtrW(H, GWLP_USERDATA, 0);
        TW.HandleNativeGone();
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(H, Msg, WP, LP);
}

}  // namespace

TPlatform* NativePlatform() {
  static TW32Platform P;
  return &P;
}
