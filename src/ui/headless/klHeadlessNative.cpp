// Builds without a window system: windows live on a headless screen.
#include "klHeadless.h"

TPlatform* NativePlatform() {
  static THeadlessPlatform P;
  return &P;
}
