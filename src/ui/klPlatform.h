// The one small interface between the portable toolkit and a window system (win32, x11, headless).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "klGeometry.h"

class TWindow;

enum class TMouseButton { Left, Right, Middle };
// Shift state: keys and buttons held, as the mouse and key events report it.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

// Key codes are the Windows virtual-key numbers on every platform.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27, Space = 32,
              Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
              Insert = 45, Delete = 46, F1 = 112, F10 = 121;
}

enum class TCursor { Default, IBeam, Hand, SizeAll, SizeNS };

enum class TWindowKind {
  Child,   // the editor: a child of the host's window
  Popup,   // menus: override-redirect, no focus
  Dialog,  // dialogs and message boxes: borderless, own caption bar, owned by the host's top level
  Page,    // a page over its owner's client area: a child of the owner's window, keys as a dialog's
};

struct TWindowParams {
  TWindowKind Kind = TWindowKind::Child;
  void* ParentHandle = nullptr;       // native parent (Child, Page): HWND or X11 Window id
  TWindow* Owner = nullptr;           // owning toolkit window (Popup, Dialog)
  TRect Bounds;                       // Child, Page: in the parent; others: on the screen
};

// One native window. Owned by its TWindow.
class IPlatformWindow {
public:
  virtual ~IPlatformWindow() = default;
  // The TWindow's buffer changed in Dirty (window pixels): show it.
  virtual void Present(const TRect& Dirty) = 0;
  // Screen position (Popup, Dialog) or position in the parent (Child), and size.
  virtual void SetBounds(const TRect& Bounds) = 0;
  // Top-left of the client area on the screen.
  virtual TPoint ScreenOrigin() const = 0;
  virtual void Show(bool Visible) = 0;
  virtual void Raise() = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  virtual void CaptureMouse(bool On) = 0;
  virtual void SetTitle(const std::string&) {}
  virtual void* NativeHandle() const = 0;
};

class TPlatform {
public:
  virtual ~TPlatform() = default;
  virtual std::unique_ptr<IPlatformWindow> NewWindow(TWindow& Window, const TWindowParams& Params) = 0;
  // Milliseconds of a steady clock (virtual under headless).
  virtual uint64_t NowMs() = 0;
  // Handles waiting input and repaints without blocking, then runs due timers.
  virtual void Idle() = 0;
  virtual TRect ScreenRect() = 0;
  // The part of the screen where a native window is that windows may take (panels and docks left
  // out); empty when the platform cannot tell.
  virtual TRect WorkArea(void* NativeHandle) {
    (void)NativeHandle;
    return ScreenRect();
  }
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& Text) = 0;
  // The mouse functions the plug-in's controls rely on.
  virtual bool IsLeftButtonDown() = 0;
  virtual bool IsRightButtonDown() = 0;
  virtual TPoint CursorPos() = 0;
  // Drops mouse input waiting to be handled.
  virtual void FlushMouseMessages() = 0;
  // Replays a click (press and release) of a button at a screen point when a window of the toolkit
  // is there: a modal window kept it from the press. Other windows had the press already.
  virtual void ClickAt(TPoint Screen, TMouseButton B = TMouseButton::Left) = 0;
  // Sounds the system's warning beep (backends implement it); toolkit code calls WarningBeep.
  virtual void Beep() {}
  // For a loop of the caller's own where the host has none: handles the window system's waiting
  // events, or waits up to Ms milliseconds for some. False once the application is quitting.
  virtual bool WaitForEvents(int Ms);
  // The screen's scale where a native window is (1.0 at 96 dpi), as the system's settings give it.
  virtual double SystemScale(void* NativeHandle) {
    (void)NativeHandle;
    return 1.0;
  }
  // The descriptor that becomes readable when the window system has input for the toolkit (the X
  // connection), for hosts that wake their plug-in's editor on it; -1 where there is none.
  virtual int EventDescriptor() { return -1; }
};

// [ui] The platform of this process: the native one unless a test installed another.
TPlatform& Platform();
// [ui] Installs a platform (tests: the headless one); null goes back to the native one.
void SetPlatform(TPlatform* P);
// [ui] The native platform, created on first use; null where there is none (headless builds).
TPlatform* NativePlatform();

// [ui] The platform's warning sound, unless a window keeps the toolkit silent.
void WarningBeep();
// [ui] While one lives, WarningBeep stays silent: pages that close on a click beside them keep that
// click from sounding. Any number may live at once; the sound returns when the last one goes.
class TSilentBeeps {
public:
  TSilentBeeps();
  ~TSilentBeeps();
  TSilentBeeps(const TSilentBeeps&) = delete;
  TSilentBeeps& operator=(const TSilentBeeps&) = delete;
  static bool Active();
};
