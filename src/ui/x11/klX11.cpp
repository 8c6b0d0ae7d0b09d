// The X11 backend: its own display connection (never XInitThreads: the host may be threaded
// differently), windows as children of the host's Window id, events drained without blocking
// from the host's idle calls, exposes merged and painted once, XPutImage of the dirty region,
// popups as override-redirect windows with a pointer grab so a press outside closes them, and a
// keyboard grab so that keys reach them while the host keeps the focus.
// The toolkit's headers come first: Xlib defines macros (None, Status) that clash with its names.
#include "klCommon.h"
#include "klDesktop.h"
#include "klWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "klX11Parts.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <cstring>
#include <map>

namespace {

class TX11Platform;
TX11Platform* GX11 = nullptr;


class TX11Window;

// Dialogs and pages take the keyboard while they are the active window.
bool TakesKeys(TWindowKind K) { return K == TWindowKind::Dialog || K == TWindowKind::Page; }

class TX11Platform : public TPlatform {
public:
  ~TX11Platform() override { CloseDisplay(); }
  Display* Dpy() {
    if (!FDpy) {
      FDpy = XOpenDisplay(nullptr);
      if (!FDpy) throw EklError("The X display cannot be opened.");
      FDeleteAtom = XInternAtom(FDpy, "WM_DELETE_WINDOW", False);
    }
    return FDpy;
  }
  void CloseDisplay() {
    if (!FDpy) return;
    for (auto& [Shape, C] : FCursors) XFreeCursor(FDpy, C);
    FCursors.clear();
    XCloseDisplay(FDpy);
    FDpy = nullptr;
  }
  std::unique_ptr<IPlatformWindow> NewWindow(TWindow& W, const TWindowParams& P) override;
  uint64_t NowMs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void Idle() override;
  TRect ScreenRect() override {
    Display* D = Dpy();
    return {0, 0, DisplayWidth(D, DefaultScreen(D)), DisplayHeight(D, DefaultScreen(D))};
  }
  TRect WorkArea(void*) override { return X11WorkArea(Dpy(), ScreenRect()); }
  std::string ClipboardText() override { return FClipboard; }
  void SetClipboardText(const std::string& T) override { FClipboard = T; }
  double SystemScale(void*) override { return X11SystemScale(Dpy()); }
  int EventDescriptor() override { return FDpy ? ConnectionNumber(FDpy) : -1; }
  unsigned PointerMask(TPoint* Pos = nullptr) {
    Window Root, Child;
    int RX = 0, RY = 0, WX, WY;
    unsigned Mask = 0;
    TErrorTrap Trap(Dpy());
    XQueryPointer(Dpy(), DefaultRootWindow(Dpy()), &Root, &Child, &RX, &RY, &WX, &WY, &Mask);
    if (Pos) *Pos = {RX, RY};
    return Mask;
  }
  bool IsLeftButtonDown() override { return PointerMask() & Button1Mask; }
  bool IsRightButtonDown() override { return PointerMask() & Button3Mask; }
  TPoint CursorPos() override {
    TPoint P;
    PointerMask(&P);
    return P;
  }
  void FlushMouseMessages() override {
    TErrorTrap Trap(Dpy());
    XSync(Dpy(), False);
    XEvent E;
    while (XCheckMaskEvent(Dpy(), ButtonPressMask | ButtonReleaseMask | PointerMotionMask, &E)) {}
  }
  void ClickAt(TPoint Screen, TMouseButton B = TMouseButton::Left) override;
  void Beep() override { XBell(Dpy(), 0); }
  Cursor CursorFor(TCursor C) {
    static const std::map<TCursor, unsigned> Shapes = {{TCursor::Default, XC_left_ptr}, {TCursor::IBeam, XC_xterm},
                                                       {TCursor::Hand, XC_hand2}, {TCursor::SizeAll, XC_fleur},
                                                       {TCursor::SizeNS, XC_sb_v_double_arrow}};
    auto It = FCursors.find(C);
    if (It != FCursors.end()) return It->second;
    return FCursors[C] = XCreateFontCursor(Dpy(), Shapes.at(C));
  }
  void Dispatch(XEvent& E);
  TX11Window* Find(Window W) {
    auto It = FWindows.find(W);
    return It == FWindows.end() ? nullptr : It->second;
  }
  TX11Window* At(TPoint Root);
  void UpdateGrab();

  Display* FDpy = nullptr;
  Atom FDeleteAtom = 0;
  std::map<Window, TX11Window*> FWindows;
  std::map<TCursor, Cursor> FCursors;
  std::string FClipboard;
  Window FGrabbed = 0;      // holds the pointer
  Window FKeysGrabbed = 0;  // holds the keyboard
  Time FLastPress = 0;
  unsigned FLastButton = 0;
  TPoint FLastPressAt;
  bool FInIdle = false;
};

class TX11Window : public IPlatformWindow {
public:
  TX11Window(TX11Platform& P, TWindow& W, const TWindowParams& Params) : FP(P), FWindow(W), FKind(Params.Kind) {
    Display* D = P.Dpy();
    int Screen = DefaultScreen(D);
    Window Root = RootWindow(D, Screen);
    const bool InParent = Params.Kind == TWindowKind::Child || Params.Kind == TWindowKind::Page;
    Window Parent = InParent && Params.ParentHandle ? Window(reinterpret_cast<uintptr_t>(Params.ParentHandle)) : Root;
    XSetWindowAttributes A{};
    A.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                   KeyPressMask | StructureNotifyMask | FocusChangeMask;
    A.override_redirect = Params.Kind == TWindowKind::Popup;
    A.background_pixmap = None;
    TRect B = Params.Bounds;
    FBounds = B;
    // A parent id that is no window (the host's went already) fails here, not later in the host.
    TErrorTrap Trap(D);
    const int ErrorsBefore = GTrapped;
    FWin = XCreateWindow(D, Parent, B.X, B.Y, unsigned(std::max(B.W, 1)), unsigned(std::max(B.H, 1)), 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWOverrideRedirect | CWBackPixmap, &A);
    FGC = XCreateGC(D, FWin, 0, nullptr);
    if (Params.Kind != TWindowKind::Popup && Parent == Root) {
      XSetWMProtocols(D, FWin, &P.FDeleteAtom, 1);
      if (Params.Kind == TWindowKind::Dialog) {
        // No frame from the window manager: the dialog draws its own caption bar.
        struct { unsigned long Flags, Functions, Decorations; long InputMode; unsigned long State; } Hints{2, 0, 0, 0, 0};
        Atom Motif = XInternAtom(D, "_MOTIF_WM_HINTS", False);
        XChangeProperty(D, FWin, Motif, Motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&Hints), 5);
        if (Params.Owner && Params.Owner->Native())
          XSetTransientForHint(D, FWin, Window(reinterpret_cast<uintptr_t>(Params.Owner->Native()->NativeHandle())));
        XSizeHints* SH = XAllocSizeHints();
        SH->flags = PPosition | USPosition;
        SH->x = B.X;
        SH->y = B.Y;
        XSetWMNormalHints(D, FWin, SH);
        XFree(SH);
      }
    }
    // Hosts resize their frame right after creation: let the server know of us now.
    XSync(D, False);
    if (GTrapped != ErrorsBefore) {
      XFreeGC(D, FGC);
      XDestroyWindow(D, FWin);
      FWin = 0;
      FGC = nullptr;
      throw EklError("The window cannot be created in the host's window.");
    }
    P.FWindows[FWin] = this;
  }
  ~TX11Window() override {
    FP.FWindows.erase(FWin);
    if (FImage) {
      FImage->data = nullptr;
      XDestroyImage(FImage);
    }
    if (FWin) {
      // The host may have destroyed our parent already: trap BadWindow instead of dying of it.
      Display* D = FP.Dpy();
      TErrorTrap Trap(D);
      if (FP.FGrabbed == FWin) {
        XUngrabPointer(D, CurrentTime);
        FP.FGrabbed = 0;
      }
      if (FP.FKeysGrabbed == FWin) {
        XUngrabKeyboard(D, CurrentTime);
        FP.FKeysGrabbed = 0;
      }
      XFreeGC(D, FGC);
      XDestroyWindow(D, FWin);
    } else if (FGC) {
      XFreeGC(FP.Dpy(), FGC);
    }
    FP.UpdateGrab();
    if (FP.FWindows.empty() && !FP.FInIdle) FP.CloseDisplay();
  }
  void Present(const TRect& R0) override {
    TImage& Buf = FWindow.Buffer();
    TRect R = R0.Intersect({0, 0, Buf.Width(), Buf.Height()});
    if (!FWin || R.Empty() || !FMapped) return;
    Display* D = FP.Dpy();
    if (!FImage || FImage->width != Buf.Width() || FImage->height != Buf.Height()) {
      if (FImage) {
        FImage->data = nullptr;
        XDestroyImage(FImage);
      }
      Visual* V = DefaultVisual(D, DefaultScreen(D));
      FImage = XCreateImage(D, V, unsigned(DefaultDepth(D, DefaultScreen(D))), ZPixmap, 0, nullptr,
                            unsigned(Buf.Width()), unsigned(Buf.Height()), 32, Buf.Width() * 4);
    }
    // Straight from the buffer: B, G, R, x bytes are what a 24-bit TrueColor ZPixmap holds.
    FImage->data = reinterpret_cast<char*>(Buf.Data());
    XPutImage(D, FWin, FGC, FImage, R.X, R.Y, R.X, R.Y, unsigned(R.W), unsigned(R.H));
  }
  void SetBounds(const TRect& B) override {
    FBounds = B;
    if (FWin) XMoveResizeWindow(FP.Dpy(), FWin, B.X, B.Y, unsigned(std::max(B.W, 1)), unsigned(std::max(B.H, 1)));
  }
  TPoint ScreenOrigin() const override {
    if (!FWin) return {FBounds.X, FBounds.Y};
    Display* D = FP.Dpy();
    int X = 0, Y = 0;
    Window Child;
    TErrorTrap Trap(D);
    XTranslateCoordinates(D, FWin, DefaultRootWindow(D), 0, 0, &X, &Y, &Child);
    return {X, Y};
  }
  void Show(bool V) override {
    if (!FWin) return;
    if (V) {
      XMapRaised(FP.Dpy(), FWin);
      XFlush(FP.Dpy());
      return;
    }
    // Hiding comes on the way to closing, when the host may have destroyed our parent.
    {
      TErrorTrap Trap(FP.Dpy());
      XUnmapWindow(FP.Dpy(), FWin);
    }
    FMapped = false;
  }
  void Raise() override {
    if (FWin) XRaiseWindow(FP.Dpy(), FWin);
  }
  void SetCursor(TCursor C) override {
    if (FWin) XDefineCursor(FP.Dpy(), FWin, FP.CursorFor(C));
  }
  void CaptureMouse(bool) override {}  // the implicit grab of a pressed button does it
  void SetTitle(const std::string& T) override {
    if (FWin) XStoreName(FP.Dpy(), FWin, T.c_str());
  }
  void* NativeHandle() const override { return reinterpret_cast<void*>(uintptr_t(FWin)); }

  TX11Platform& FP;
  TWindow& FWindow;
  TWindowKind FKind;
  Window FWin = 0;
  GC FGC = nullptr;
  XImage* FImage = nullptr;
  TRect FBounds;
  bool FMapped = false;
  TRect FExposed;
};

std::unique_ptr<IPlatformWindow> TX11Platform::NewWindow(TWindow& W, const TWindowParams& P) {
  return std::make_unique<TX11Window>(*this, W, P);
}

TX11Window* TX11Platform::At(TPoint Root) {
  for (auto& [Id, W] : FWindows)
    if (W->FMapped && W->FKind == TWindowKind::Popup && W->FBounds.Contains(Root.X, Root.Y)) return W;
  for (auto& [Id, W] : FWindows) {
    TPoint O = W->ScreenOrigin();
    if (W->FMapped && TRect{O.X, O.Y, W->FBounds.W, W->FBounds.H}.Contains(Root.X, Root.Y)) return W;
  }
  return nullptr;
}

// While a menu is up its newest level holds the pointer, so presses anywhere reach us, and the
// keyboard: hosts keep the focus on a window of their own, so a popup or a page that waited for
// the focus would never see a key. A page or a dialog holds the keyboard while it is the active one.
void TX11Platform::UpdateGrab() {
  if (!FDpy) return;
  Window Want = 0, WantKeys = 0;
  if (TDesktop::Get().Popup()) {
    for (auto& [Id, W] : FWindows)
      if (W->FKind == TWindowKind::Popup && W->FMapped) Want = Id;
    WantKeys = Want;
  } else if (TWindow* Active = TDesktop::Get().ActiveWindow()) {
    for (auto& [Id, W] : FWindows)
      if (&W->FWindow == Active && TakesKeys(W->FKind) && W->FMapped) WantKeys = Id;
  }
  if (Want != FGrabbed) {
    if (FGrabbed) XUngrabPointer(FDpy, CurrentTime);
    FGrabbed = 0;
    if (Want &&
        XGrabPointer(FDpy, Want, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
      FGrabbed = Want;
  }
  if (WantKeys != FKeysGrabbed) {
    if (FKeysGrabbed) XUngrabKeyboard(FDpy, CurrentTime);
    FKeysGrabbed = 0;
    // Our own windows still get their keys as usual; the rest come to the grabbing one.
    if (WantKeys && XGrabKeyboard(FDpy, WantKeys, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
      FKeysGrabbed = WantKeys;
  }
}


void TX11Platform::Dispatch(XEvent& E) {
  TX11Window* W = Find(E.xany.window);
  if (!W) return;
  TWindow& TW = W->FWindow;
  switch (E.type) {
    case Expose:
      W->FExposed = W->FExposed.Union({E.xexpose.x, E.xexpose.y, E.xexpose.width, E.xexpose.height});
      break;
    case MapNotify:
      W->FMapped = true;
      W->FExposed = {0, 0, W->FBounds.W, W->FBounds.H};
      if (TakesKeys(W->FKind)) XSetInputFocus(FDpy, W->FWin, RevertToParent, CurrentTime);
      break;
    case UnmapNotify: W->FMapped = false; break;
    case DestroyNotify:
      // The host destroyed our parent (and so us) first: forget the id, never touch it again.
      if (E.xdestroywindow.window == W->FWin) {
        if (FGrabbed == W->FWin) FGrabbed = 0;
        if (FKeysGrabbed == W->FWin) FKeysGrabbed = 0;
        FWindows.erase(W->FWin);
        W->FWin = 0;
        TW.HandleNativeGone();
      }
      break;
    case ConfigureNotify:
      if (W->FKind == TWindowKind::Child || W->FKind == TWindowKind::Page) {
        W->FBounds.X = E.xconfigure.x;
        W->FBounds.Y = E.xconfigure.y;
      }
      break;
    case ButtonPress:
    case ButtonRelease: {
      TPoint Root{E.xbutton.x_root, E.xbutton.y_root};
      TPoint Local{E.xbutton.x, E.xbutton.y};
      TX11Window* Target = W;
      // Grabbed presses land on the popup: send them where the pointer really is.
      if (FGrabbed && W->FWin == FGrabbed && !TRect{0, 0, W->FBounds.W, W->FBounds.H}.Contains(Local.X, Local.Y)) {
        Target = At(Root);
        if (!Target) {
          if (E.type == ButtonPress) TDesktop::Get().PressOutside();
          break;
        }
        TPoint O = Target->ScreenOrigin();
        Local = {Root.X - O.X, Root.Y - O.Y};
      }
      unsigned B = E.xbutton.button;
      TShiftState Shift = ShiftOf(E.xbutton.state);
      if (B == 4 || B == 5) {
        if (E.type == ButtonPress) Target->FWindow.HandleWheel(Local, B == 4 ? 120 : -120, Shift);
        break;
      }
      TMouseButton MB = B == 3 ? TMouseButton::Right : B == 2 ? TMouseButton::Middle : TMouseButton::Left;
      if (E.type == ButtonPress) {
        bool Double = B == FLastButton && E.xbutton.time - FLastPress < 400 && std::abs(Root.X - FLastPressAt.X) < 4 &&
                      std::abs(Root.Y - FLastPressAt.Y) < 4;
        FLastPress = Double ? 0 : E.xbutton.time;
        FLastButton = B;
        FLastPressAt = Root;
        Target->FWindow.HandleMouseDown(Local, MB, Shift, Double);
      } else {
        Target->FWindow.HandleMouseUp(Local, MB, Shift);
      }
      break;
    }
    case MotionNotify: {
      XEvent Next;
      // Only the newest of a run of motions matters.
      while (XCheckTypedWindowEvent(FDpy, E.xany.window, MotionNotify, &Next)) E = Next;
      TPoint Root{E.xmotion.x_root, E.xmotion.y_root};
      TX11Window* Target = W;
      TPoint Local{E.xmotion.x, E.xmotion.y};
      if (FGrabbed && W->FWin == FGrabbed) {
        Target = At(Root);
        if (!Target) break;
        TPoint O = Target->ScreenOrigin();
        Local = {Root.X - O.X, Root.Y - O.Y};
      }
      Target->FWindow.HandleMouseMove(Local, ShiftOf(E.xmotion.state));
      break;
    }
    case LeaveNotify: TW.HandleMouseLeave(); break;
    case KeyPress: {
      char Buf[16] = {};
      KeySym Sym = 0;
      int N = XLookupString(&E.xkey, Buf, sizeof Buf - 1, &Sym, nullptr);
      TShiftState Shift = ShiftOf(E.xkey.state);
      TWindow* To = TDesktop::Get().ActiveWindow() ? TDesktop::Get().ActiveWindow() : &TW;
      if (int K = KeyFromSym(Sym)) To->HandleKeyDown(K, Shift);
      // Latin-1 characters as typed; control characters are keys, not text.
      if (N == 1 && static_cast<unsigned char>(Buf[0]) >= 32 && Buf[0] != 127 && !(Shift & (ssCtrl | ssAlt)))
        To->HandleChar(char32_t(static_cast<unsigned char>(Buf[0])));
      break;
    }
    case ClientMessage:
      if (Atom(E.xclient.data.l[0]) == FDeleteAtom) TW.CloseModal(TModalResult::Cancel);
      break;
    default: break;
  }
}

void TX11Platform::Idle() {
  // Re-entrant idle calls (a host calling idle from inside a callback) do nothing.
  if (FInIdle || !FDpy) {
    if (!FInIdle) {
      TDesktop::Get().RunTimers(NowMs());
      TDesktop::Get().Settle();
    }
    return;
  }
  FInIdle = true;
  {
    // The display stays open until the trap is over: windows closing meanwhile leave it to us.
    TErrorTrap Trap(FDpy);
    while (XPending(FDpy) > 0) {
      XEvent E;
      XNextEvent(FDpy, &E);
      Dispatch(E);
      TDesktop::Get().Settle();
    }
    TDesktop::Get().RunTimers(NowMs());
    TDesktop::Get().Settle();
    // Exposed areas, merged per window, painted once.
    for (auto& [Id, W] : FWindows)
      if (!W->FExposed.Empty()) {
        W->Present(W->FExposed);
        W->FExposed = {};
      }
    UpdateGrab();
  }
  FInIdle = false;
  if (FWindows.empty()) CloseDisplay();
  else XFlush(FDpy);
}

void TX11Platform::ClickAt(TPoint Screen, TMouseButton B) {
  TX11Window* W = At(Screen);
  if (!W) return;
  TPoint O = W->ScreenOrigin();
  for (int Type : {ButtonPress, ButtonRelease}) {
    XEvent E{};
    E.xbutton.type = Type;
    E.xbutton.display = FDpy;
    E.xbutton.window = W->FWin;
    E.xbutton.root = DefaultRootWindow(FDpy);
    E.xbutton.x = Screen.X - O.X;
    E.xbutton.y = Screen.Y - O.Y;
    E.xbutton.x_root = Screen.X;
    E.xbutton.y_root = Screen.Y;
    E.xbutton.button = B == TMouseButton::Right ? Button3 : B == TMouseButton::Middle ? Button2 : Button1;
    E.xbutton.same_screen = True;
    XSendEvent(FDpy, W->FWin, True, Type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &E);
  }
  XFlush(FDpy);
}

}  // namespace

TPlatform* NativePlatform() {
  static TX11Platform P;
  GX11 = &P;
  return &P;
}
