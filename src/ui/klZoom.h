// The editor's zoom: the factors offered, and the one "Follow System" picks from the screen.
#pragma once
#include <cstdint>

// Percent; 0 stands for Follow System.
constexpr int32_t kZoomFactors[] = {100, 125, 150, 175, 200};

// [ui] The offered factor nearest to a scale (1.0 = 100).
int32_t NearestZoom(double Scale);
// [ui] Whether an editor of this size (logical pixels) at this zoom fits the work area of the
// screen where the native window is, with room above it for a host's title bar and toolbar.
bool ZoomFits(int32_t Zoom, int Width, int Height, void* NativeHandle);
// [ui] The scale of a zoom setting for an editor of this size in a native window; for Follow
// System the screen's own, or the largest zoom below it that fits the screen (100 % at least).
double ZoomScale(int32_t Zoom, void* NativeHandle, int Width, int Height);
// [ui] A scale the host gives its plug-ins' editors (LV2's ui:scaleFactor), which Follow System
// takes instead of the screen's while it is set; 0 gives the screen's back.
void SetHostScale(double Scale);
