// The test host's screen: a plain top-level host window for a plug-in's editor, the user's real
// input (XTest on X11, SendInput on Windows) and pictures of what the window system shows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Contains(int PX, int PY) const { return PX >= X && PY >= Y && PX < X + W && PY < Y + H; }
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// Pixels as 0xRRGGBB, row by row.
struct TScreenPicture {
  int W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)]; }
  // Pixels of the rectangle (in picture coordinates) that equal Colour.
  int Count(uint32_t Colour, const TScreenRect& R) const;
  // Writes a PNG; false when it cannot.
  bool SavePng(const std::string& Path) const;
};

enum class TTestKey { Escape, Tab, Return, Down };

// One connection to the window system, used by one thread. Not the plug-in's: it plays the host
// and the user.
class TTestScreen {
public:
  TTestScreen();  // throws std::runtime_error without a display
  ~TTestScreen();
  TTestScreen(const TTestScreen&) = delete;
  TTestScreen& operator=(const TTestScreen&) = delete;

  // Lets the window system catch up with everything asked so far, and handles the host's events.
  void Sync();
  TScreenPicture Grab(const TScreenRect& R);  // screen coordinates
  void MoveMouse(int X, int Y);               // screen coordinates
  void Button(int Button, bool Down);         // 1 left, 2 middle, 3 right, 4/5 wheel up/down
  void Key(TTestKey K);
  // Types letters and digits as key presses, to whatever window the keyboard goes to.
  void Type(const std::string& Text);
  // Visible top-level windows in stacking order, bottom first; Except is left out.
  std::vector<TScreenRect> TopLevelWindows(void* Except = nullptr);
  // Asks a top-level window at this screen rectangle to close, as its close box would.
  bool CloseTopLevel(const TScreenRect& R);
  // The desktop's resource database as xrdb leaves it (RESOURCE_MANAGER on the root window),
  // nullopt when there is none. SetResources is false where the window system has no such thing.
  std::optional<std::string> Resources();
  bool SetResources(const std::optional<std::string>& Text);
  void* Native() const { return FNative; }

private:
  void* FNative = nullptr;
};

// A host's plain top-level window, filled with kBackground, at a fixed place on the screen.
class THostWindow {
public:
  static constexpr uint32_t kBackground = 0xFF00FF;
  THostWindow(TTestScreen& Screen, const TScreenRect& Bounds);
  ~THostWindow();  // destroys the window unless Destroy already did
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  // The native handle as effEditOpen takes it: an X11 Window id or an HWND.
  void* Handle() const;
  const TScreenRect& Bounds() const { return FBounds; }
  void Resize(int W, int H);
  // The host moves its window on the screen, as the user drags its frame.
  void Move(int X, int Y);
  // Where the window's child windows (a plug-in's editor) lie, in the window's coordinates.
  std::vector<TScreenRect> ChildWindows();
  // Where the child windows of its child window number Child lie (a page inside the editor), in
  // that window's coordinates.
  std::vector<TScreenRect> WindowsInChild(size_t Child);
  // The host gives its own window the keyboard focus, as hosts keep it.
  void TakeFocus();
  // The host destroys its window, with whatever the plug-in put in it.
  void Destroy();
  TScreenPicture Grab();  // the window's own area, as the screen shows it

private:
  TTestScreen& FScreen;
  TScreenRect FBounds;
  uintptr_t FHandle = 0;
};
