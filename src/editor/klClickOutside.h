// Closes a page when the user presses a mouse button outside it, and passes that press on to
// whatever is under the pointer, as if the page had not been there.
#pragma once
#include <functional>

#include "klTimer.h"

class TWindow;

// [ui] every member.
class TklClickOutside {
public:
  explicit TklClickOutside(TWindow& Page);
  // Polls every 100 ms while started.
  void Start();
  void Stop();
  bool Running() const { return FTimer.Enabled(); }
  // A press began on the page (or its menu is open): no press counts as outside until it ends.
  bool MouseBusy = false;
  // Closes the page; runs once, before the press is replayed.
  std::function<void()> OnClose;
  // One poll: closes the page and replays the press when a button is down outside it.
  void Check();

private:
  TWindow& FPage;
  TTimer FTimer;
};
