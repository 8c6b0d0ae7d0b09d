// harmolo-guide-probe LIBRARY: opens the library's editor through its entry point in a host window
// of its own, opens the main menu with a real click and prints whether it offers "Open User Guide",
// which the editor shows only when it has found the guide: that item is one of the menu's rows, so
// the menu is one row higher with the guide than without. Prints "main menu height N".
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "klTestHost.h"
#include "klTestScreen.h"

namespace {

constexpr int kWidth = 708, kHeight = 552;
constexpr int kMenuButtonX = 19, kMenuButtonY = 21;

void Idle(TTestScreen& Screen, TTestHost& Host, int Rounds) {
  for (int I = 0; I < Rounds; ++I) {
    Screen.Sync();
    Host.EditIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: harmolo-guide-probe LIBRARY\n");
    return 2;
  }
  try {
    TTestScreen Screen;
    TTestHost Host(Argv[1]);
    THostWindow Window(Screen, {0, 0, kWidth, kHeight});
    if (!Host.EditOpen(Window.Handle())) throw std::runtime_error("the editor does not open");
    Idle(Screen, Host, 30);
    Screen.MoveMouse(Window.Bounds().X + kMenuButtonX, Window.Bounds().Y + kMenuButtonY);
    Idle(Screen, Host, 5);
    Screen.Button(1, true);
    Idle(Screen, Host, 5);
    Screen.Button(1, false);
    Idle(Screen, Host, 40);
    std::vector<TScreenRect> Menus = Screen.TopLevelWindows(Window.Handle());
    if (Menus.empty()) throw std::runtime_error("the main menu did not open");
    std::printf("main menu height %d\n", Menus.back().H);
    Screen.Key(TTestKey::Escape);
    Idle(Screen, Host, 10);
    Host.EditClose();
    Idle(Screen, Host, 3);
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-guide-probe: %s\n", E.what());
    return 1;
  }
}
