/*
 * Keeps the process-wide lists of timers, windows and toolkit-owned windows, and services them
 * between events. Timers add themselves to the list when enabled and remove themselves when
 * disabled or destroyed. RunTimers collects the due timers first and checks each one again before
 * firing it, so a handler may stop or free any timer. Windows passed to DeferDelete or Discard
 * wait in a doomed list until Settle frees them, and Settle then paints every window that is still
 * registered, open and damaged.
 */
#include "klDesktop.h"

#include <algorithm>

#include "klPlatform.h"
#include "klTimer.h"
#include "klWindow.h"

// A function-local static, built on the first call and shared by every caller after that.
TDesktop& TDesktop::Get() {
  static TDesktop D;
  return D;
}

// A timer that is already listed is not added again, so enabling a timer twice leaves one entry.
void TDesktop::AddTimer(TTimer* T) {
  if (std::find(FTimers.begin(), FTimers.end(), T) == FTimers.end()) FTimers.push_back(T);
}

void TDesktop::RemoveTimer(TTimer* T) { std::erase(FTimers, T); }

// The due timers are copied out first because handlers can add to or erase from FTimers, which
// would break a loop running directly over that vector.
void TDesktop::RunTimers(uint64_t Now) {
  std::vector<TTimer*> Due;
  for (TTimer* T : FTimers)
    if (T->FEnabled && T->FDue <= Now) Due.push_back(T);
  for (TTimer* T : Due) {
    // Still there and still due: an earlier handler may have freed or stopped it.
    if (std::find(FTimers.begin(), FTimers.end(), T) == FTimers.end() || !T->FEnabled || T->FDue > Now) continue;
    // The timer is rescheduled before its handler runs, so the handler's own SetInterval or
    // SetEnabled call wins. An interval of 0 or less counts as 1 ms: at Now 1000 it becomes due at
    // 1001, so a timer is never due forever.
    T->FDue = Now + uint64_t(std::max(T->FInterval, 1));
    if (T->OnTimer) T->OnTimer(T);
  }
}

uint64_t TDesktop::NextDue() const {
  uint64_t Next = UINT64_MAX;
  for (TTimer* T : FTimers)
    if (T->FEnabled) Next = std::min(Next, T->FDue);
  return Next;
}

void TDesktop::AddWindow(TWindow* W) {
  if (std::find(FWindows.begin(), FWindows.end(), W) == FWindows.end()) FWindows.push_back(W);
}

void TDesktop::RemoveWindow(TWindow* W) {
  std::erase(FWindows, W);
  if (FActive == W) FActive = nullptr;
}

size_t TDesktop::OpenWindowCount() const {
  return size_t(std::count_if(FWindows.begin(), FWindows.end(), [](TWindow* W) { return W->IsOpen(); }));
}

void TDesktop::PressOutside() {
  if (FPopup) FPopup->Dismiss();
}

void TDesktop::DeferDelete(std::unique_ptr<TWindow> W) {
  if (W) FDoomed.push_back(std::move(W));
}

TWindow* TDesktop::Keep(std::unique_ptr<TWindow> W) {
  FKept.push_back(std::move(W));
  return FKept.back().get();
}

// The native window closes at once, but the object is freed only in Settle. A window that is not
// kept is ignored.
void TDesktop::Discard(TWindow* W) {
  for (auto It = FKept.begin(); It != FKept.end(); ++It)
    if (It->get() == W) {
      W->CloseNative();
      FDoomed.push_back(std::move(*It));
      FKept.erase(It);
      return;
    }
}

void TDesktop::Settle() {
  // Runs in a loop because freeing a window can defer further windows. Moving the list out first
  // sends those new windows into an empty FDoomed.
  while (!FDoomed.empty()) {
    std::vector<std::unique_ptr<TWindow>> Now = std::move(FDoomed);
    FDoomed.clear();
    Now.clear();
  }
  // Works on a copy and checks membership again, because Update may open or remove windows.
  std::vector<TWindow*> Ws = FWindows;
  for (TWindow* W : Ws)
    if (std::find(FWindows.begin(), FWindows.end(), W) != FWindows.end() && W->IsOpen() && W->HasDamage()) W->Update();
}

TTimer::~TTimer() { TDesktop::Get().RemoveTimer(this); }

void TTimer::SetInterval(int Ms) {
  FInterval = Ms;
  if (FEnabled) SetEnabled(true);
}

// Enabling restarts the countdown from now, which is why SetInterval calls this again for a
// running timer.
void TTimer::SetEnabled(bool On) {
  FEnabled = On;
  if (On) {
    FDue = Platform().NowMs() + uint64_t(std::max(FInterval, 1));
    TDesktop::Get().AddTimer(this);
  } else {
    TDesktop::Get().RemoveTimer(this);
  }
}
