// The X11 backend's smaller parts: the error trap every stretch of ours runs under, what the root
// window tells of the desktop, and the keyboard's names. Include after the toolkit's headers:
// Xlib defines macros (None, Status) that clash with its names.
#pragma once
#include <X11/Xlib.h>

#include "klGeometry.h"
#include "klPlatform.h"

// Errors about windows the host destroyed under us are expected; everything else too is ignored
// while the trap is set, rather than letting Xlib end the host's process.
inline int GTrapped = 0;
inline int TrapErrors(Display*, XErrorEvent*) {
  ++GTrapped;
  return 0;
}

// Errors reach a handler when Xlib reads them, at our next round trip, which may be long after
// the request (a picture put into a window whose parent the host has just destroyed). So every
// stretch of ours that reads from the connection runs with the trap set, and ends with a sync so
// that nothing of it is left for the host's handler; a stretch that sent no request has nothing
// left to answer and ends without that round trip. Nested stretches share the outer one.
class TErrorTrap {
public:
  explicit TErrorTrap(Display* D) : FDpy(D) {
    if (FDepth++ == 0) FOld = XSetErrorHandler(TrapErrors);
  }
  ~TErrorTrap() {
    if (--FDepth > 0) return;
    if (FDpy && NextRequest(FDpy) - 1 != LastKnownRequestProcessed(FDpy)) XSync(FDpy, False);
    XSetErrorHandler(FOld);
  }
  TErrorTrap(const TErrorTrap&) = delete;
  TErrorTrap& operator=(const TErrorTrap&) = delete;

private:
  Display* FDpy;
  static inline int FDepth = 0;
  static inline XErrorHandler FOld = nullptr;
};

// The window manager's work area of the current desktop, within Screen; Screen without one.
TRect X11WorkArea(Display* D, const TRect& Screen);
// Xft.dpi of the resource database on the root window (96 = 1.0), read afresh: the desktop may
// change it while the host runs.
double X11SystemScale(Display* D);

int KeyFromSym(KeySym S);          // the toolkit's key code of a key symbol, 0 for none
TShiftState ShiftOf(unsigned State);  // modifier and button state
