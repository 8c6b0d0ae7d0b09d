#include "klZoom.h"

#include <cmath>
#include <cstdlib>

#include "klPlatform.h"

int32_t NearestZoom(double Scale) {
  int32_t Best = kZoomFactors[0];
  for (int32_t F : kZoomFactors)
    if (std::fabs(F - Scale * 100) < std::fabs(Best - Scale * 100)) Best = F;
  return Best;
}

namespace {
double GHostScale = 0;
}

void SetHostScale(double Scale) { GHostScale = Scale > 0 ? Scale : 0; }

double ZoomScale(int32_t Zoom, void* NativeHandle) {
  for (int32_t F : kZoomFactors)
    if (F == Zoom) return F / 100.0;
  return NearestZoom(GHostScale > 0 ? GHostScale : Platform().SystemScale(NativeHandle)) / 100.0;
}
