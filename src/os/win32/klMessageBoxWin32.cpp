#include <windows.h>

#include "klMessageBox.h"
#include "klWide.h"

namespace {

// The box being opened on this thread: where to centre it and how Esc answers.
struct TOpeningBox {
  HWND Owner = nullptr;
  bool YesNo = false;
  HHOOK Hook = nullptr;
};

// The box's own window procedure, kept on the box itself so that nested boxes cannot mix them up.
constexpr const wchar_t* kBoxProcProperty = L"HarmoloBoxProc";

thread_local TOpeningBox* GOpening = nullptr;

// A Yes/No box ignores Esc on its own; here Esc answers No.
LRESULT CALLBACK EscAnswersNoProc(HWND Box, UINT Message, WPARAM WParam, LPARAM LParam) {
  const WNDPROC BoxProc = reinterpret_cast<WNDPROC>(GetPropW(Box, kBoxProcProperty));
  if (Message == WM_COMMAND && LOWORD(WParam) == IDCANCEL) {
    EndDialog(Box, IDNO);
    return 0;
  }
  if (Message == WM_NCDESTROY) {
    SetWindowLongPtrW(Box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc));
    RemovePropW(Box, kBoxProcProperty);
  }
  return CallWindowProcW(BoxProc, Box, Message, WParam, LParam);
}

// Centred on the owner's client origin with the owner's outer size, as the editor expects.
void CentreOnOwner(HWND Box, HWND Owner) {
  RECT BoxRect, OwnerRect;
  POINT Origin{0, 0};
  if (!GetWindowRect(Box, &BoxRect) || !GetWindowRect(Owner, &OwnerRect) || !ClientToScreen(Owner, &Origin)) return;
  const int Left = Origin.x + ((OwnerRect.right - OwnerRect.left) - (BoxRect.right - BoxRect.left)) / 2;
  const int Top = Origin.y + ((OwnerRect.bottom - OwnerRect.top) - (BoxRect.bottom - BoxRect.top)) / 2;
  SetWindowPos(Box, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK BoxOpeningHook(int Code, WPARAM WParam, LPARAM LParam) {
  TOpeningBox* Opening = GOpening;
  const HHOOK Hook = Opening ? Opening->Hook : nullptr;
  if (Code == HCBT_ACTIVATE && Opening && Opening->Hook) {
    const HWND Box = reinterpret_cast<HWND>(WParam);
    if (Opening->Owner) CentreOnOwner(Box, Opening->Owner);
    if (Opening->YesNo) {
      SetPropW(Box, kBoxProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(Box, GWLP_WNDPROC)));
      SetWindowLongPtrW(Box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EscAnswersNoProc));
    }
    UnhookWindowsHookEx(Opening->Hook);
    Opening->Hook = nullptr;
  }
  return CallNextHookEx(Hook, Code, WParam, LParam);
}

UINT IconOf(TMsgKind Kind) {
  switch (Kind) {
    case TMsgKind::Warning: return MB_ICONWARNING;
    case TMsgKind::Error: return MB_ICONERROR;
    case TMsgKind::Information: return MB_ICONINFORMATION;
    case TMsgKind::Confirmation: return MB_ICONQUESTION;
  }
  return 0;
}

TMsgResult ResultOf(int Pressed, TMsgButtons Buttons) {
  if (Pressed == IDYES) return TMsgResult::Yes;
  // A Yes/No box that could not be shown must not count as consent.
  if (Buttons == TMsgButtons::YesNo) return TMsgResult::No;
  return TMsgResult::OK;
}

class TWindowsPresenter : public IMessagePresenter {
public:
  TMsgResult ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                            TMsgButtons Buttons) override {
    TOpeningBox Opening;
    Opening.Owner = static_cast<HWND>(OwnerWindow);
    Opening.YesNo = Buttons == TMsgButtons::YesNo;
    UINT Style = IconOf(Kind) | (Opening.YesNo ? MB_YESNO : MB_OK) | (Opening.Owner ? 0 : MB_TASKMODAL);
    TOpeningBox* Outer = GOpening;
    GOpening = &Opening;
    Opening.Hook = SetWindowsHookExW(WH_CBT, &BoxOpeningHook, nullptr, GetCurrentThreadId());
    const int Pressed = MessageBoxW(Opening.Owner, Wide(Text).c_str(), Wide(Caption).c_str(), Style);
    if (Opening.Hook) UnhookWindowsHookEx(Opening.Hook);
    GOpening = Outer;
    return ResultOf(Pressed, Buttons);
  }
};

}  // namespace

IMessagePresenter& SystemMessagePresenter() {
  static TWindowsPresenter Presenter;
  return Presenter;
}
