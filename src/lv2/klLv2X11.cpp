/*
 * Queries the X server over a display connection opened and closed on each call.
 */
#include "klLv2X11.h"

#if defined(HARMOLO_EDITOR)
#include <X11/Xlib.h>

unsigned long NewestChildWindow(unsigned long Parent) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return 0;
  Window Root = 0, Up = 0, *Children = nullptr, Found = 0;
  unsigned int Count = 0;
  // XQueryTree lists children bottom first in stacking order, so the last one is topmost.
  if (XQueryTree(D, Parent, &Root, &Up, &Children, &Count) && Count > 0) Found = Children[Count - 1];
  if (Children) XFree(Children);
  XCloseDisplay(D);
  return Found;
}
#else
unsigned long NewestChildWindow(unsigned long) { return 0; }
#endif
