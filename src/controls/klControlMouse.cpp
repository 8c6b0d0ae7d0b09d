#include "klControlMouse.h"

#include "klWindow.h"

bool IsMouseOverControl(TWidget* Control) {
  TWindow* W = Control ? Control->Window() : nullptr;
  if (!W || !W->IsOpen()) return false;
  TPoint P = Platform().CursorPos();
  TRect S = W->ScreenBounds();
  if (!S.Contains(P.X, P.Y)) return false;
  return W->WidgetAt(P.X - S.X, P.Y - S.Y) == Control;
}
