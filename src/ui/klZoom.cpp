/*
 * Maps a scale to the nearest offered zoom percent, and for Follow System picks the largest factor
 * up to the host's or screen's scale whose editor size fits the work area.
 */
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
// Room a host's frame takes above its plug-in's editor: a title bar and a toolbar.
constexpr int kHostFrameRoom = 96;
}  // namespace

void SetHostScale(double Scale) { GHostScale = Scale > 0 ? Scale : 0; }

bool ZoomFits(int32_t Zoom, int Width, int Height, void* NativeHandle) {
  const TRect Area = Platform().WorkArea(NativeHandle);
  if (Area.Empty()) return true;
  return std::lround(Width * Zoom / 100.0) <= Area.W && std::lround(Height * Zoom / 100.0) + kHostFrameRoom <= Area.H;
}

double ZoomScale(int32_t Zoom, void* NativeHandle, int Width, int Height) {
  for (int32_t F : kZoomFactors)
    if (F == Zoom) return F / 100.0;
  const int32_t System = NearestZoom(GHostScale > 0 ? GHostScale : Platform().SystemScale(NativeHandle));
  int32_t Best = kZoomFactors[0];
  for (int32_t F : kZoomFactors)
    if (F <= System && ZoomFits(F, Width, Height, NativeHandle)) Best = F;
  return Best / 100.0;
}
