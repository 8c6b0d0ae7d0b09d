#include "klEditorLink.h"

#include "TVSTModule.h"
#include "klMessageBox.h"

TEditorLink::TEditorLink(TVSTModule& Module) : FModule(Module), FOwnPresenter(&SystemMessagePresenter()) {}

TEditorLink::~TEditorLink() { Close(); }

void TEditorLink::SetOwnPresenter(IMessagePresenter* Presenter) {
  std::lock_guard<std::mutex> Lock(FLock);
  FOwnPresenter = Presenter ? Presenter : &SystemMessagePresenter();
}

void TEditorLink::LendPresenter(IMessagePresenter* Presenter) {
  std::lock_guard<std::mutex> Lock(FLock);
  FLentPresenter = Presenter;
}

IMessagePresenter& TEditorLink::Presenter() const {
  std::lock_guard<std::mutex> Lock(FLock);
  return FLentPresenter ? *FLentPresenter : *FOwnPresenter;
}

void TEditorLink::Attach(IPluginEditor* Editor) {
  // Under the lock: a host call's box decides on the editor in the same order.
  std::lock_guard<std::mutex> Lock(FLock);
  FModule.SetEditorForm(Editor);
}

IPluginEditor* TEditorLink::Editor() const { return dynamic_cast<IPluginEditor*>(FModule.EditorForm()); }

void* TEditorLink::OwnerWindow() const {
  IPluginEditor* E = Editor();
  return E ? E->NativeWindow() : nullptr;
}

void TEditorLink::ShowInfo(const std::string& Text) {
  if (IPluginEditor* E = Editor()) E->ShowInfo(Text);
}

bool TEditorLink::Open(IEditorSite& Site, void* ParentWindow) {
  const TEditorClass* Class = EditorClass();
  // Without the host's window the editor would be a stray window the host knows nothing of.
  if (!Class || !Class->Open || !ParentWindow) return false;
  // A host that opens again without closing gets a fresh editor, never two.
  Close();
  try {
    FSession = Class->Open(Site, ParentWindow);
  } catch (...) {
    FSession.reset();
  }
  return FSession != nullptr;
}

void TEditorLink::Close() {
  // Moved out first: whatever the editor's teardown calls sees no editor.
  std::unique_ptr<IEditorSession> Session = std::move(FSession);
  Session.reset();
}

void TEditorLink::ShowFromHostCall(const std::string& Caption, const std::string& Text) {
  IMessagePresenter* Own;
  {
    std::lock_guard<std::mutex> Lock(FLock);
    if (Editor()) {
      FErrorBoxes.push_back({Caption, Text});
      FModule.EditorNeedsUpdate.store(true);
      return;
    }
    Own = FOwnPresenter;
  }
  // Outside the lock: a system box waits for its answer.
  Own->ShowMessageBox(nullptr, Text, Caption, TMsgKind::Warning, TMsgButtons::OK);
}

void TEditorLink::PostPresetButton() {
  {
    std::lock_guard<std::mutex> Lock(FLock);
    FPresetButtonDue = true;
  }
  FModule.EditorNeedsUpdate.store(true);
}

void TEditorLink::HandlePosts() {
  bool PresetButton;
  std::vector<TErrorBox> Boxes;
  {
    std::lock_guard<std::mutex> Lock(FLock);
    PresetButton = FPresetButtonDue;
    FPresetButtonDue = false;
    Boxes.swap(FErrorBoxes);
  }
  if (PresetButton)
    if (IPluginEditor* E = Editor()) E->UpdatePresetButton();
  // Outside the lock: a message box may take its time.
  for (const TErrorBox& B : Boxes)
    Presenter().ShowMessageBox(OwnerWindow(), B.Text, B.Caption, TMsgKind::Warning, TMsgButtons::OK);
}
