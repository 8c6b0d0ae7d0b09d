// What all windows of the process share: timers, the active window, an open popup menu, and
// windows closed during their own events, freed once those events are over.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class TTimer;
class TWindow;

// An open popup (menu): it sees every press and key while it is up.
class IPopupSession {
public:
  virtual ~IPopupSession() = default;
  virtual bool Owns(const TWindow* W) const = 0;
  // Closes everything; the opener learns that nothing was chosen.
  virtual void Dismiss() = 0;
  virtual void KeyDown(int Key, unsigned Shift) = 0;
};

class TDesktop {
public:
  // [ui]
  static TDesktop& Get();
  void AddTimer(TTimer* T);
  void RemoveTimer(TTimer* T);
  size_t TimerCount() const { return FTimers.size(); }
  // Fires every due timer once; a timer may stop or free itself or others in its handler.
  void RunTimers(uint64_t NowMs);
  // The earliest due time of an enabled timer, or UINT64_MAX.
  uint64_t NextDue() const;

  void AddWindow(TWindow* W);
  void RemoveWindow(TWindow* W);
  const std::vector<TWindow*>& Windows() const { return FWindows; }
  size_t OpenWindowCount() const;
  TWindow* ActiveWindow() const { return FActive; }
  void SetActiveWindow(TWindow* W) { FActive = W; }

  IPopupSession* Popup() const { return FPopup; }
  void SetPopup(IPopupSession* P) { FPopup = P; }
  // A press outside every window of the toolkit (the backends report it while a popup is up).
  void PressOutside();

  // Keeps a window alive until the current event is over, then frees it.
  void DeferDelete(std::unique_ptr<TWindow> W);
  // Windows the toolkit made on its own (message boxes) live here until they close.
  TWindow* Keep(std::unique_ptr<TWindow> W);
  void Discard(TWindow* W);
  // Frees deferred windows and paints every damaged one: after each batch of events.
  void Settle();

private:
  std::vector<TTimer*> FTimers;
  std::vector<TWindow*> FWindows;
  std::vector<std::unique_ptr<TWindow>> FKept, FDoomed;
  TWindow* FActive = nullptr;
  IPopupSession* FPopup = nullptr;
};
