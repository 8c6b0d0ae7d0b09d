#include <chrono>
#include <thread>

#include "klCommon.h"
#include "klDesktop.h"
#include "klGallery.h"
#include "klGalleryShots.h"
#include "klSkin.h"

#ifdef _WIN32
#include <windows.h>
#endif

int RunGalleryWindow(const std::string& Skin) {
  ActivateSkin(Skin);
  TPlatform& P = Platform();
  TGalleryWindow W;
  bool Done = false;
  W.OnClose = [&](TWindow*) { Done = true; };
  W.Open(nullptr, {0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight});
  // Stands in for the host: its message loop (Windows) or its edit-idle calls (X11, 60 a second).
  while (!Done && W.IsOpen()) {
#ifdef _WIN32
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&M);
      DispatchMessageW(&M);
    }
#endif
    P.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return 0;
}
