/*
 * Reads the cursor from the platform. Answers true only when the cursor lies in the control's open
 * window and that window's hit test there returns this very control.
 */
#include "klControlMouse.h"

#include "klWindow.h"

bool IsMouseOverControl(TWidget* Control) {
  TWindow* W = Control ? Control->Window() : nullptr;
  if (!W || !W->IsOpen()) return false;
  TPoint P = Platform().CursorPos();
  TRect S = W->ScreenBounds();
  if (!S.Contains(P.X, P.Y)) return false;
  const TPoint L = W->ScreenToLogical(P);
  return W->WidgetAt(L.X, L.Y) == Control;
}
