// The little the LV2 editor asks of the X server itself, kept apart from Xlib's macros.
#pragma once

// [ui] A top-level window of our own for hosts that cannot embed the editor: created hidden,
// shown and hidden on the host's word, closed by the user through the window manager.
class TLv2TopLevel {
public:
  TLv2TopLevel(int Width, int Height, const char* Title);  // throws without a display
  ~TLv2TopLevel();
  TLv2TopLevel(const TLv2TopLevel&) = delete;
  TLv2TopLevel& operator=(const TLv2TopLevel&) = delete;

  unsigned long Window() const { return FWindow; }
  void Show();
  void Hide();
  // A new fixed size (a zoom chosen in the editor).
  void Resize(int Width, int Height);
  // Handles the window's own events; true once the user asked to close it.
  bool Closed();

private:
  void* FDisplay = nullptr;
  unsigned long FWindow = 0;
  unsigned long FDeleteAtom = 0;
  bool FClosed = false;
};
