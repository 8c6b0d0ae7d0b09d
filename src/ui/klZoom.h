// The editor's zoom: the factors offered, and the one "Follow System" picks from the screen.
#pragma once
#include <cstdint>

// Percent; 0 stands for Follow System.
constexpr int32_t kZoomFactors[] = {100, 125, 150, 175, 200};

// [ui] The offered factor nearest to a scale (1.0 = 100).
int32_t NearestZoom(double Scale);
// [ui] The scale of a zoom setting for a native window, the screen's own for Follow System.
double ZoomScale(int32_t Zoom, void* NativeHandle);
// [ui] A scale the host gives its plug-ins' editors (LV2's ui:scaleFactor), which Follow System
// takes instead of the screen's while it is set; 0 gives the screen's back.
void SetHostScale(double Scale);
