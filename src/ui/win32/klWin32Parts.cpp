#include "klWin32Parts.h"

#include <cstring>

std::wstring Win32Wide(const std::string& S) {
  if (S.empty()) return {};
  int N = MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), nullptr, 0);
  std::wstring W(size_t(N), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), W.data(), N);
  return W;
}

std::string Win32Narrow(const wchar_t* W) {
  int N = WideCharToMultiByte(CP_UTF8, 0, W, -1, nullptr, 0, nullptr, nullptr);
  if (N <= 1) return {};
  std::string S(size_t(N - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, W, -1, S.data(), N, nullptr, nullptr);
  return S;
}

// The DPI of the monitor the host's window is on, where the host is DPI-aware (an unaware one
// gets 96 from the system, and its windows are scaled by it).
double Win32SystemScale(void* NativeHandle) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto GetDpi = reinterpret_cast<TGetDpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT Dpi = 0;
  if (GetDpi && NativeHandle) Dpi = GetDpi(static_cast<HWND>(NativeHandle));
  if (!Dpi) {
    HDC Dc = GetDC(nullptr);
    Dpi = UINT(GetDeviceCaps(Dc, LOGPIXELSX));
    ReleaseDC(nullptr, Dc);
  }
  return Dpi ? Dpi / 96.0 : 1.0;
}

// The work area of the monitor the window is on (the primary one before there is a window).
TRect Win32WorkArea(void* NativeHandle, const TRect& Screen) {
  HMONITOR M = NativeHandle ? MonitorFromWindow(static_cast<HWND>(NativeHandle), MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO Info{};
  Info.cbSize = sizeof Info;
  if (!M || !GetMonitorInfoW(M, &Info)) return Screen;
  const RECT& R = Info.rcWork;
  return {int(R.left), int(R.top), int(R.right - R.left), int(R.bottom - R.top)};
}

std::string Win32ClipboardText() {
  std::string Out;
  if (!OpenClipboard(nullptr)) return Out;
  if (HANDLE H = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* W = static_cast<const wchar_t*>(GlobalLock(H))) {
      Out = Win32Narrow(W);
      GlobalUnlock(H);
    }
  }
  CloseClipboard();
  return Out;
}

void Win32SetClipboardText(const std::string& T) {
  std::wstring W = Win32Wide(T);
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, (W.size() + 1) * sizeof(wchar_t));
  if (G) {
    std::memcpy(GlobalLock(G), W.c_str(), (W.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(G);
    if (!SetClipboardData(CF_UNICODETEXT, G)) GlobalFree(G);
  }
  CloseClipboard();
}
