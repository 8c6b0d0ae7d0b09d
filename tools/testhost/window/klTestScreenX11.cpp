/*
 * Drives an X server for UI tests over one display connection, which is opened in the constructor
 * and needs the XTest extension. Pointer and key input are faked with XTest, and pixels are read
 * from the root window with XGetImage. Top-level windows are listed from the root's XQueryTree,
 * and the RESOURCE_MANAGER property on the root is read and replaced as text. Sync round-trips to
 * the server and drops queued events, and each input and query calls it. The host window is an
 * override-redirect child of the root whose rectangle is kept in FBounds for Grab; its handle is
 * zero once destroyed.
 */
#include "klTestScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>

namespace {

Display* Dpy(void* Native) { return static_cast<Display*>(Native); }

// Windows that went away between listing and asking are skipped, not fatal.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

TTestScreen::TTestScreen() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) throw std::runtime_error("The X display cannot be opened (run under xvfb-run).");
  int Ev, Er, Maj, Min;
  // Every fake pointer and key event below goes through XTest, so a server without the extension
  // is refused here and the display is closed again before throwing.
  if (!XTestQueryExtension(D, &Ev, &Er, &Maj, &Min)) {
    XCloseDisplay(D);
    throw std::runtime_error("The X server has no XTest extension.");
  }
  FNative = D;
}

TTestScreen::~TTestScreen() { XCloseDisplay(Dpy(FNative)); }

void TTestScreen::Sync() {
  Display* D = Dpy(FNative);
  // XSync waits until the server has handled every request sent so far; the queued events are then
  // read and dropped so the queue cannot grow between calls.
  XSync(D, False);
  while (XPending(D) > 0) {
    XEvent E;
    XNextEvent(D, &E);  // the host selects nothing it needs to act on
  }
}

TScreenPicture TTestScreen::Grab(const TScreenRect& R) {
  Display* D = Dpy(FNative);
  Sync();
  TScreenPicture Out;
  Out.W = R.W, Out.H = R.H;
  Out.Pixels.assign(size_t(R.W) * size_t(R.H), 0);
  // Only what lies on the screen can be read (the rest would fail the request); it stays black.
  const int X0 = std::max(R.X, 0), Y0 = std::max(R.Y, 0);
  // Clamps the request to the display. For example, R.X = -10 with W = 100 on a 1920-wide screen
  // gives X0 = 0 and X1 = 90, so 90 columns are read and the first 10 stay 0.
  const int X1 = std::min(R.X + R.W, DisplayWidth(D, DefaultScreen(D)));
  const int Y1 = std::min(R.Y + R.H, DisplayHeight(D, DefaultScreen(D)));
  // No overlap with the screen leaves an all-black picture of the requested size.
  if (X1 <= X0 || Y1 <= Y0) return Out;
  XImage* I = XGetImage(D, DefaultRootWindow(D), X0, Y0, unsigned(X1 - X0), unsigned(Y1 - Y0), AllPlanes, ZPixmap);
  if (!I) return Out;
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X)
      Out.Pixels[size_t(Y - R.Y) * size_t(R.W) + size_t(X - R.X)] = uint32_t(XGetPixel(I, X - X0, Y - Y0)) & 0xFFFFFF;
  XDestroyImage(I);
  return Out;
}

void TTestScreen::MoveMouse(int X, int Y) {
  // Screen -1 tells XTest to use the current screen, and delay 0 sends the event at once.
  XTestFakeMotionEvent(Dpy(FNative), -1, X, Y, 0);
  Sync();
}

void TTestScreen::Button(int B, bool Down) {
  // B is passed straight on as the X button number, so 4 and 5 are wheel steps; each call is one
  // press or release.
  XTestFakeButtonEvent(Dpy(FNative), unsigned(B), Down ? True : False, 0);
  Sync();
}

void TTestScreen::Key(TTestKey K) {
  KeySym S = K == TTestKey::Escape ? XK_Escape : K == TTestKey::Tab ? XK_Tab : K == TTestKey::Return ? XK_Return : XK_Down;
  Display* D = Dpy(FNative);
  KeyCode C = XKeysymToKeycode(D, S);
  XTestFakeKeyEvent(D, C, True, 0);
  XTestFakeKeyEvent(D, C, False, 0);
  Sync();
}

void TTestScreen::Type(const std::string& Text) {
  Display* D = Dpy(FNative);
  for (char Ch : Text) {
    // The one-character string is looked up as a keysym name, which for letters and digits is the
    // character itself.
    KeyCode C = XKeysymToKeycode(D, XStringToKeysym(std::string(1, Ch).c_str()));
    XTestFakeKeyEvent(D, C, True, 0);
    XTestFakeKeyEvent(D, C, False, 0);
  }
  Sync();
}

// Except is compared as a window id. XQueryTree lists the root's children from bottom to top of
// the stacking order, and their x and y are relative to the root, so they are screen positions.
std::vector<TScreenRect> TTestScreen::TopLevelWindows(void* Except) {
  Display* D = Dpy(FNative);
  Sync();
  std::vector<TScreenRect> Out;
  Window Root = DefaultRootWindow(D), Parent, *Children = nullptr;
  unsigned N = 0;
  // BadWindow errors from windows that vanish mid-loop go to IgnoreErrors. The XSync before
  // restoring the old handler makes sure those errors arrive while IgnoreErrors is still
  // installed.
  auto Old = XSetErrorHandler(IgnoreErrors);
  if (XQueryTree(D, Root, &Root, &Parent, &Children, &N)) {
    for (unsigned I = 0; I < N; ++I) {
      if (Children[I] == Window(reinterpret_cast<uintptr_t>(Except))) continue;
      XWindowAttributes A;
      // Unmapped windows and InputOnly windows, which cannot be drawn, are left out.
      if (!XGetWindowAttributes(D, Children[I], &A) || A.map_state != IsViewable || A.c_class != InputOutput) continue;
      Out.push_back({A.x, A.y, A.width, A.height});
    }
    if (Children) XFree(Children);
  }
  XSync(D, False);
  XSetErrorHandler(Old);
  return Out;
}

bool TTestScreen::CloseTopLevel(const TScreenRect& R) {
  Display* D = Dpy(FNative);
  Sync();
  Window Root = DefaultRootWindow(D), Parent, *Children = nullptr;
  unsigned N = 0;
  bool Sent = false;
  auto Old = XSetErrorHandler(IgnoreErrors);
  if (XQueryTree(D, Root, &Root, &Parent, &Children, &N)) {
    // Walks from the top of the stacking order down and stops after the first window it sends to.
    // Unlike TopLevelWindows, this walk does not check the window class.
    for (unsigned I = N; I-- > 0 && !Sent;) {
      XWindowAttributes A;
      if (!XGetWindowAttributes(D, Children[I], &A) || A.map_state != IsViewable) continue;
      if (A.x != R.X || A.y != R.Y || A.width != R.W || A.height != R.H) continue;
      // What a window manager sends when the user presses the close box.
      XEvent E{};
      E.xclient.type = ClientMessage;
      E.xclient.window = Children[I];
      E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
      E.xclient.format = 32;
      E.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
      E.xclient.data.l[1] = CurrentTime;
      // With an empty event mask, XSendEvent delivers the message to the client that created the
      // window.
      Sent = XSendEvent(D, Children[I], False, NoEventMask, &E) != 0;
    }
    if (Children) XFree(Children);
  }
  XSync(D, False);
  XSetErrorHandler(Old);
  return Sent;
}

std::optional<std::string> TTestScreen::Resources() {
  Display* D = Dpy(FNative);
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  std::optional<std::string> Out;
  // The length is counted in 32-bit units, so up to 4 MiB is read. Out stays empty when the call
  // fails or returns no data; Count is a byte count for this 8-bit string property.
  if (XGetWindowProperty(D, DefaultRootWindow(D), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &Type, &Format,
                         &Count, &After, &Data) == Success && Data)
    Out = std::string(reinterpret_cast<const char*>(Data), Count);
  if (Data) XFree(Data);
  return Out;
}

bool TTestScreen::SetResources(const std::optional<std::string>& Text) {
  Display* D = Dpy(FNative);
  // A value replaces the whole property; nullopt deletes it. Paired with Resources, the old text
  // can be read first and put back later. This always returns true.
  if (Text)
    XChangeProperty(D, DefaultRootWindow(D), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Text->data()), int(Text->size()));
  else
    XDeleteProperty(D, DefaultRootWindow(D), XA_RESOURCE_MANAGER);
  Sync();
  return true;
}

THostWindow::THostWindow(TTestScreen& Screen, const TScreenRect& Bounds) : FScreen(Screen), FBounds(Bounds) {
  Display* D = Dpy(Screen.Native());
  XSetWindowAttributes A{};
  A.override_redirect = True;  // exactly where asked, whatever the window manager
  A.background_pixel = kBackground;
  Window W = XCreateWindow(D, DefaultRootWindow(D), Bounds.X, Bounds.Y, unsigned(Bounds.W), unsigned(Bounds.H), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &A);
  // Mapped and raised at once; the override redirect keeps a window manager from moving or framing
  // it.
  XMapRaised(D, W);
  FHandle = W;
  Screen.Sync();
}

THostWindow::~THostWindow() { Destroy(); }

void* THostWindow::Handle() const { return reinterpret_cast<void*>(FHandle); }

void THostWindow::Resize(int W, int H) {
  FBounds.W = W, FBounds.H = H;
  if (FHandle) XResizeWindow(Dpy(FScreen.Native()), Window(FHandle), unsigned(W), unsigned(H));
  FScreen.Sync();
}

void THostWindow::Move(int X, int Y) {
  FBounds.X = X, FBounds.Y = Y;
  if (FHandle) XMoveWindow(Dpy(FScreen.Native()), Window(FHandle), X, Y);
  FScreen.Sync();
}

namespace {
std::vector<Window> ChildrenOf(Display* D, Window W) {
  std::vector<Window> Out;
  Window Root, Parent, *Children = nullptr;
  unsigned N = 0;
  // A zero window, as after Destroy, is not queried and gives an empty list; children come back
  // from bottom to top.
  if (W && XQueryTree(D, W, &Root, &Parent, &Children, &N)) Out.assign(Children, Children + N);
  if (Children) XFree(Children);
  return Out;
}
std::vector<TScreenRect> PlacesOf(Display* D, const std::vector<Window>& Windows) {
  std::vector<TScreenRect> Out;
  for (Window W : Windows) {
    XWindowAttributes A;
    // Windows whose attributes cannot be read are left out, so the result may be shorter than the
    // input; positions are relative to the parent.
    if (XGetWindowAttributes(D, W, &A)) Out.push_back({A.x, A.y, A.width, A.height});
  }
  return Out;
}
}  // namespace

std::vector<TScreenRect> THostWindow::ChildWindows() {
  Display* D = Dpy(FScreen.Native());
  FScreen.Sync();
  return PlacesOf(D, ChildrenOf(D, Window(FHandle)));
}

std::vector<TScreenRect> THostWindow::WindowsInChild(size_t Child) {
  Display* D = Dpy(FScreen.Native());
  FScreen.Sync();
  const std::vector<Window> Children = ChildrenOf(D, Window(FHandle));
  // Child indexes the same order that ChildWindows lists; out of range yields an empty list.
  return Child < Children.size() ? PlacesOf(D, ChildrenOf(D, Children[Child])) : std::vector<TScreenRect>{};
}

void THostWindow::Destroy() {
  if (!FHandle) return;
  XDestroyWindow(Dpy(FScreen.Native()), Window(FHandle));
  FHandle = 0;
  FScreen.Sync();
}

void THostWindow::TakeFocus() {
  // RevertToParent hands focus to the root if the host window is destroyed while focused.
  if (FHandle) XSetInputFocus(Dpy(FScreen.Native()), Window(FHandle), RevertToParent, CurrentTime);
  FScreen.Sync();
}

// Reads the screen in FBounds, so anything lying over the host shows in the picture.
TScreenPicture THostWindow::Grab() { return FScreen.Grab(FBounds); }
