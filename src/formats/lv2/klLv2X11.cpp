/*
 * Creates and drives a fixed-size top-level X window on a display connection of its own. The
 * constructor opens the connection, creates the window and asks the window manager to send its
 * close request as a message. Show, Hide and Resize map, unmap and resize the window, flushing the
 * connection each time. Closed drains the pending events and keeps a close request latched until
 * the next Show.
 */
#include "klLv2X11.h"

#if defined(HARMOLO_EDITOR)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace {
// A fixed size: the editor does not grow with its window.
void FixSize(Display* D, Window W, int Width, int Height) {
  XSizeHints* Hints = XAllocSizeHints();
  // Minimum and maximum are set to the same size, so the window manager keeps the window at
  // exactly Width by Height.
  Hints->flags = PMinSize | PMaxSize;
  Hints->min_width = Hints->max_width = Width;
  Hints->min_height = Hints->max_height = Height;
  XSetWMNormalHints(D, W, Hints);
  XFree(Hints);
}
}  // namespace

TLv2TopLevel::TLv2TopLevel(int Width, int Height, const char* Title) {
  // XOpenDisplay with nullptr opens the display named by the DISPLAY environment variable; the
  // destructor closes this connection.
  Display* D = XOpenDisplay(nullptr);
  if (!D) throw std::runtime_error("no display");
  FDisplay = D;
  FWindow = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, static_cast<unsigned>(Width),
                                static_cast<unsigned>(Height), 0, 0, 0);
  XStoreName(D, FWindow, Title);
  FixSize(D, FWindow, Width, Height);
  // Once WM_DELETE_WINDOW is registered, the window manager sends a ClientMessage carrying this
  // atom instead of closing the connection, and Closed looks for that message.
  Atom Delete = XInternAtom(D, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(D, FWindow, &Delete, 1);
  FDeleteAtom = Delete;
  XFlush(D);
}

TLv2TopLevel::~TLv2TopLevel() {
  auto* D = static_cast<Display*>(FDisplay);
  XDestroyWindow(D, FWindow);
  XCloseDisplay(D);
}

void TLv2TopLevel::Show() {
  // Cleared so that a window the host shows again after the user closed it reports open until the
  // next close request.
  FClosed = false;
  XMapRaised(static_cast<Display*>(FDisplay), FWindow);
  XFlush(static_cast<Display*>(FDisplay));
}

void TLv2TopLevel::Hide() {
  XUnmapWindow(static_cast<Display*>(FDisplay), FWindow);
  XFlush(static_cast<Display*>(FDisplay));
}

void TLv2TopLevel::Resize(int Width, int Height) {
  auto* D = static_cast<Display*>(FDisplay);
  FixSize(D, FWindow, Width, Height);
  XResizeWindow(D, FWindow, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  XFlush(D);
}

bool TLv2TopLevel::Closed() {
  auto* D = static_cast<Display*>(FDisplay);
  // Each call drains every pending event; any event other than the delete message is read and
  // dropped.
  while (XPending(D) > 0) {
    XEvent E;
    XNextEvent(D, &E);
    if (E.type == ClientMessage && static_cast<unsigned long>(E.xclient.data.l[0]) == FDeleteAtom) FClosed = true;
  }
  return FClosed;
}
#endif
