#include "klEditorHosting.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <algorithm>
#include <vector>

#include "klCommon.h"
#include "klDesktop.h"
#include "klEditor.h"
#include "klEditorClass.h"
#include "klInputDialogs.h"
#include "klPlatform.h"
#include "klSkin.h"
#include "klToolkitMessagePresenter.h"
#include "klVSTPluginBase.h"
#include "klVst2Abi.h"
#include "klZoom.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

void ActivateSkinOf(int32_t Style) {
  const std::vector<TSkin>& All = Skins();
  if (Style < 0 || Style >= static_cast<int32_t>(All.size()))
    throw EklError("There is no skin number " + std::to_string(Style) + ".");
  ActivateSkin(All[static_cast<size_t>(Style)].Name());
}

// The open editor: its window, and the presenter and dialogs it lent the plug-in, which get
// theirs back when it closes.
class TEditorSession : public IEditorSession {
public:
  TEditorSession(TVSTPluginBase& Plugin, void* ParentWindow)
      : FPlugin(Plugin),
        FOldPresenter(Plugin.Presenter),
        FOldDialogs(Plugin.Dialogs),
        FWindowsBefore(TDesktop::Get().Windows()) {
    try {
      // Installed first, so that a skin that fails to load is told in a box of the toolkit.
      FPlugin.Presenter = &FPresenter;
      FPlugin.ApplySkin();
      FForm = std::make_unique<TfrmEditor>(FPlugin);
      FDialogs = std::make_unique<TklInputDialogs>(FForm.get(), &FPresenter);
      FPlugin.SetDialogs(FDialogs.get());
      FPlugin.SetEditorForm(FForm.get());
      FForm->SetScale(ZoomScale(FPlugin.Zoom(), ParentWindow));
      // Opened with the plug-in's values already on its controls.
      FForm->ShowIn(ParentWindow);
    } catch (...) {
      Restore();
      throw;
    }
  }
  ~TEditorSession() override { Restore(); }
  TEditorSession(const TEditorSession&) = delete;
  TEditorSession& operator=(const TEditorSession&) = delete;

private:
  void Restore() {
    // The plug-in stops calling the editor before anything of it goes.
    FPlugin.SetEditorForm(nullptr);
    FPlugin.SetDialogs(FOldDialogs);
    FPlugin.Presenter = FOldPresenter;
    FDialogs.reset();  // dialogs still open are cancelled
    FForm.reset();     // with its native window, menus and the boxes it owns
    // Boxes of this editor's time that had no owner (a skin that failed to load) go with it:
    // once it is closed nobody handles their events.
    for (TWindow* W : std::vector<TWindow*>(TDesktop::Get().Windows()))
      if (!W->Owner() && std::find(FWindowsBefore.begin(), FWindowsBefore.end(), W) == FWindowsBefore.end())
        TDesktop::Get().Discard(W);
    TDesktop::Get().Settle();
  }

  TVSTPluginBase& FPlugin;
  IMessagePresenter* FOldPresenter;
  IPluginDialogs* FOldDialogs;
  TToolkitMessagePresenter FPresenter;
  std::unique_ptr<TfrmEditor> FForm;
  std::unique_ptr<TklInputDialogs> FDialogs;
  std::vector<TWindow*> FWindowsBefore;  // the toolkit's windows when this editor opened
};

std::unique_ptr<IEditorSession> OpenEditor(TVSTPluginBase& Plugin, void* ParentWindow) {
  return std::make_unique<TEditorSession>(Plugin, ParentWindow);
}

const TEditorClass GHarmoloEditor = [] {
  TEditorClass C;
  C.Width = TfrmEditor::kWidth;
  C.Height = TfrmEditor::kHeight;
  C.ActivateSkin = &ActivateSkinOf;
  C.Open = &OpenEditor;
  C.ZoomScale = &ZoomScale;
  return C;
}();

intptr_t Dispatch(TVSTModule& Module, int32_t Opcode, void* Ptr = nullptr) {
  TVstEffect* E = Module.Effect();
  return E->dispatcher(E, Opcode, 0, 0, Ptr, 0);
}

// Handles the window system's waiting events (the host's part, which has no loop of its own
// here), or waits up to a few milliseconds for some. False once the application is quitting.
bool PumpOnce() {
  constexpr int kWaitMs = 10;
#if defined(_WIN32)
  MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitMs, QS_ALLINPUT);
  MSG M;
  while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
    if (M.message == WM_QUIT) {
      // Not ours: the application's own loop must still see it.
      PostQuitMessage(static_cast<int>(M.wParam));
      return false;
    }
    TranslateMessage(&M);
    DispatchMessageW(&M);
  }
#else
  // The editor drains its display connection at each idle call.
  std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
#endif
  return true;
}

bool GShowingEditorWindow = false;
TWindow* GEditorFrame = nullptr;  // the window ShowEditorWindow shows, while it does

}  // namespace

void RegisterHarmoloEditor() { SetEditorClass(&GHarmoloEditor); }

void ShowEditorWindow(TVSTModule& Module, void* OwnerWindow, const std::atomic<bool>& Stop) {
  (void)OwnerWindow;  // the frame is a window of its own; it stays usable whatever the owner does
  // A second Config while the first still runs (its loop handles the owner's events too).
  if (GShowingEditorWindow) return;
  TVstRect* Rect = nullptr;
  if (Dispatch(Module, vst::effEditGetRect, &Rect) == 0 || !Rect) return;
  const int Width = Rect->right - Rect->left, Height = Rect->bottom - Rect->top;
  GShowingEditorWindow = true;
  try {
    TWindow Frame(TWindowKind::Child);
    bool Closed = false;
    Frame.OnClose = [&Closed](TWindow*) { Closed = true; };
    TRect Screen = Platform().ScreenRect();
    Frame.Open(nullptr, {Screen.X + (Screen.W - Width) / 2, Screen.Y + (Screen.H - Height) / 2, Width, Height});
    Frame.Native()->SetTitle(Module.EffectName);
    GEditorFrame = &Frame;
    if (Dispatch(Module, vst::effEditOpen, Frame.Native()->NativeHandle()) != 0) {
      while (!Closed && !Stop.load() && Frame.IsOpen()) {
        Dispatch(Module, vst::effEditIdle);
        if (!PumpOnce()) break;
      }
      Dispatch(Module, vst::effEditClose);
    }
  } catch (...) {
    // No window system: nothing to show.
  }
  GEditorFrame = nullptr;
  GShowingEditorWindow = false;
}

bool ResizeEditorWindow(int Width, int Height) {
  if (!GEditorFrame) return false;
  const TRect B = GEditorFrame->ScreenBounds();
  // Grown or shrunk about its centre, as the user would expect of a window that changes size.
  GEditorFrame->SetBounds({B.X + (B.W - Width) / 2, B.Y + (B.H - Height) / 2, Width, Height});
  return true;
}
