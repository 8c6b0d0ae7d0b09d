#include "klCommon.h"
#include "klDesktop.h"
#include "klGallery.h"
#include "klGalleryShots.h"
#include "klSkin.h"

#include <chrono>
#include <thread>

int RunGalleryWindow(const std::string& Skin) {
  ActivateSkin(Skin);
  TPlatform& P = Platform();
  TGalleryWindow W;
  bool Done = false;
  W.OnClose = [&](TWindow*) { Done = true; };
  W.Open(nullptr, {0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight});
  // The host's edit-idle calls, as a host makes them: about 60 a second.
  while (!Done && W.IsOpen()) {
    P.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return 0;
}
