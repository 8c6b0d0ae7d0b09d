// The win32 backend's smaller parts: UTF-8 and UTF-16 at the API's edge, what the system tells of
// the monitor a window is on, and the clipboard.
#pragma once
#include <windows.h>

#include <string>

#include "klGeometry.h"

std::wstring Win32Wide(const std::string& S);
std::string Win32Narrow(const wchar_t* W);
// The DPI of the monitor the host's window is on, as a scale (96 = 1.0).
double Win32SystemScale(void* NativeHandle);
// The work area of the monitor the window is on (the primary one before there is a window);
// Screen when the system tells none.
TRect Win32WorkArea(void* NativeHandle, const TRect& Screen);
std::string Win32ClipboardText();
void Win32SetClipboardText(const std::string& Text);
