// The plug-in's side of its editor: the open session, the window the plug-in calls, the message
// boxes and dialogs the editor lends while it is open, and what host calls leave for it.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "klEditorClass.h"
#include "klPluginEditor.h"

class TVSTModule;
class IMessagePresenter;

// [ui] unless a member says otherwise; FLock orders the presenter and editor swaps against
// the boxes of host calls on other threads.
class TEditorLink {
public:
  explicit TEditorLink(TVSTModule& Module);
  ~TEditorLink();
  TEditorLink(const TEditorLink&) = delete;
  TEditorLink& operator=(const TEditorLink&) = delete;

  // The plug-in's own boxes and dialogs, used while no editor lends its own; set before creation.
  void SetOwnPresenter(IMessagePresenter* Presenter);
  void SetOwnDialogs(IPluginDialogs* Dialogs) { FOwnDialogs = Dialogs; }
  void LendPresenter(IMessagePresenter* Presenter);
  void LendDialogs(IPluginDialogs* Dialogs) { FLentDialogs = Dialogs; }
  IMessagePresenter& Presenter() const;
  IPluginDialogs* Dialogs() const { return FLentDialogs ? FLentDialogs : FOwnDialogs; }

  // The editor window the plug-in calls from now on (null: none), told to the module too.
  void Attach(IPluginEditor* Editor);
  IPluginEditor* Editor() const;  // [any]
  void* OwnerWindow() const;      // the editor's window for message boxes, or none
  void ShowInfo(const std::string& Text);

  // Opens the registered editor through Site; an editor still open is closed first.
  bool Open(IEditorSite& Site, void* ParentWindow);
  void Close();  // the editor and all it installed go; harmless twice

  // [any] but [audio] A box from a host call: over an open editor it waits for the editor's next
  // idle; with none it is the plug-in's own box at once, never one of the editor's toolkit.
  void ShowFromHostCall(const std::string& Caption, const std::string& Text);
  void PostPresetButton();  // [any] but [audio]
  void HandlePosts();       // at edit idle: the preset button and the boxes waiting

private:
  struct TErrorBox {
    std::string Caption, Text;
  };

  TVSTModule& FModule;
  std::unique_ptr<IEditorSession> FSession;
  IPluginDialogs* FOwnDialogs = nullptr;
  IPluginDialogs* FLentDialogs = nullptr;
  mutable std::mutex FLock;
  IMessagePresenter* FOwnPresenter;           // under FLock
  IMessagePresenter* FLentPresenter = nullptr;  // under FLock
  std::vector<TErrorBox> FErrorBoxes;         // under FLock
  bool FPresetButtonDue = false;              // under FLock
};
