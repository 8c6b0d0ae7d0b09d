#include "klEditorHosting.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klCommon.h"
#include "klDesktop.h"
#include "klEditor.h"
#include "klEditorClass.h"
#include "klInputDialogs.h"
#include "klPlatform.h"
#include "klSkin.h"
#include "klToolkitMessagePresenter.h"
#include "klEditorPlugin.h"
#include "klPluginEditor.h"
#include "klEngine.h"
#include "klZoom.h"

namespace {

void ActivateSkinOf(int32_t Style) {
  const std::vector<TSkin>& All = Skins();
  if (Style < 0 || Style >= static_cast<int32_t>(All.size()))
    throw EklError("There is no skin number " + std::to_string(Style) + ".");
  ActivateSkin(All[static_cast<size_t>(Style)].Name());
}

// The toolkit's boxes for an editor session, noting those it opens without an owner (a skin that
// failed to load): they go with the session, as nobody handles their events once it is closed.
class TSessionPresenter : public TToolkitMessagePresenter {
public:
  void ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                           TMsgButtons Buttons, std::function<void(TMsgResult)> Done) override {
    std::vector<TWindow*> Before = TDesktop::Get().Windows();
    TToolkitMessagePresenter::ShowMessageBoxAsync(OwnerWindow, Text, Caption, Kind, Buttons, std::move(Done));
    for (TWindow* W : TDesktop::Get().Windows())
      if (!W->Owner() && std::find(Before.begin(), Before.end(), W) == Before.end()) FOwnerless.push_back(W);
  }
  // Closes the owner-less boxes this presenter opened that are still there.
  void DiscardOwnerless() {
    const std::vector<TWindow*>& Open = TDesktop::Get().Windows();
    for (TWindow* W : FOwnerless)
      if (std::find(Open.begin(), Open.end(), W) != Open.end()) TDesktop::Get().Discard(W);
    FOwnerless.clear();
  }

private:
  std::vector<TWindow*> FOwnerless;
};

// The scale the editor opens with (and the host sizes its frame for before it opens).
double EditorZoomScale(int32_t Zoom, void* ParentWindow) {
  return ZoomScale(Zoom, ParentWindow, TfrmEditor::kWidth, TfrmEditor::kHeight);
}

// The open editor: its window, and the presenter and dialogs it lent the plug-in, which gets its
// own back when it closes.
class TEditorSession : public IEditorSession {
public:
  TEditorSession(IEditorSite& Site, void* ParentWindow) : FSite(Site) {
    try {
      // Installed first, so that a skin that fails to load is told in a box of the toolkit.
      FSite.LendPresenter(&FPresenter);
      FSite.ApplySkin();
      FForm = std::make_unique<TfrmEditor>(FSite.Plugin());
      FDialogs = std::make_unique<TklInputDialogs>(FForm.get(), &FPresenter);
      FSite.LendDialogs(FDialogs.get());
      FSite.AttachEditor(FForm.get());
      FForm->SetScale(EditorZoomScale(FSite.Plugin().Zoom(), ParentWindow));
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
    FSite.AttachEditor(nullptr);
    FSite.LendDialogs(nullptr);
    FSite.LendPresenter(nullptr);
    FDialogs.reset();  // dialogs still open are cancelled
    FForm.reset();     // with its native window, menus and the boxes it owns
    FPresenter.DiscardOwnerless();
    TDesktop::Get().Settle();
  }

  IEditorSite& FSite;
  TSessionPresenter FPresenter;
  std::unique_ptr<TfrmEditor> FForm;
  std::unique_ptr<TklInputDialogs> FDialogs;
};

std::unique_ptr<IEditorSession> OpenEditor(IEditorSite& Site, void* ParentWindow) {
  return std::make_unique<TEditorSession>(Site, ParentWindow);
}

const TEditorClass GHarmoloEditor = [] {
  TEditorClass C;
  C.Width = TfrmEditor::kWidth;
  C.Height = TfrmEditor::kHeight;
  C.ActivateSkin = &ActivateSkinOf;
  C.Open = &OpenEditor;
  C.ZoomScale = &EditorZoomScale;
  return C;
}();

bool GShowingEditorWindow = false;
constexpr int kWaitMs = 10;  // between idle calls when nothing happens
TWindow* GEditorFrame = nullptr;  // the window ShowEditorWindow shows, while it does

}  // namespace

void RegisterHarmoloEditor() { SetEditorClass(&GHarmoloEditor); }

void ShowEditorWindow(IEngine& Engine, void* OwnerWindow, const std::atomic<bool>& Stop) {
  (void)OwnerWindow;  // the frame is a window of its own; it stays usable whatever the owner does
  // A second Config while the first still runs (its loop handles the owner's events too).
  if (GShowingEditorWindow) return;
  int Width = 0, Height = 0;
  if (!Engine.EditorSize(Width, Height)) return;
  GShowingEditorWindow = true;
  try {
    TWindow Frame(TWindowKind::Child);
    bool Closed = false;
    Frame.OnClose = [&Closed](TWindow*) { Closed = true; };
    TRect Screen = Platform().ScreenRect();
    Frame.Open(nullptr, {Screen.X + (Screen.W - Width) / 2, Screen.Y + (Screen.H - Height) / 2, Width, Height});
    Frame.Native()->SetTitle(Engine.Identity().Name);
    GEditorFrame = &Frame;
    if (Engine.OpenEditor(Frame.Native()->NativeHandle(), 0)) {
      while (!Closed && !Stop.load() && Frame.IsOpen()) {
        Engine.IdleEditor();
        if (!Platform().WaitForEvents(kWaitMs)) break;
      }
      Engine.CloseEditor();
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
