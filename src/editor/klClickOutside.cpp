/*
 * Polls every 100 ms while started. When a left or right button is down outside the page's screen
 * rectangle and MouseBusy is clear, it stops polling, runs OnClose, then replays that press at the
 * cursor.
 */
#include "klClickOutside.h"

#include "klPlatform.h"
#include "klWindow.h"

TklClickOutside::TklClickOutside(TWindow& Page) : FPage(Page) {
  FTimer.SetInterval(100);
  FTimer.OnTimer = [this](TTimer*) { Check(); };
}

void TklClickOutside::Start() { FTimer.SetEnabled(true); }
void TklClickOutside::Stop() { FTimer.SetEnabled(false); }

void TklClickOutside::Check() {
  if (MouseBusy || !FPage.IsOpen() || !FPage.Visible()) return;
  TPlatform& P = Platform();
  TMouseButton Button;
  if (P.IsLeftButtonDown()) Button = TMouseButton::Left;
  else if (P.IsRightButtonDown()) Button = TMouseButton::Right;
  else return;
  TPoint At = P.CursorPos();
  if (FPage.ScreenBounds().Contains(At.X, At.Y)) return;
  // Polling stops before OnClose runs, so a later poll cannot close the page a second time.
  Stop();
  if (OnClose) OnClose();  // may free the page: nothing of it is touched below
  P.ClickAt(At, Button);
}
