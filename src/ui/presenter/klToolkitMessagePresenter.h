// The plug-in's message boxes drawn by the toolkit in the active skin, modal over the editor
// without blocking: the bridge between the message presenter of the OS layer and the toolkit.
#pragma once
#include "klMessageBox.h"

class TWindow;

// [ui]
class TToolkitMessagePresenter : public IMessagePresenter {
public:
  // Blocking answers the synchronous form: the toolkit has no loop of its own to wait in.
  explicit TToolkitMessagePresenter(IMessagePresenter& Blocking = SystemMessagePresenter());
  TMsgResult ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                            TMsgButtons Buttons) override;
  // A skinned box modal over the toolkit window whose native handle is OwnerWindow (centred on the
  // screen when no such window is open); Done gets the answer, or nothing if the owner closes first.
  void ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                           TMsgButtons Buttons, std::function<void(TMsgResult)> Done) override;
  // The open toolkit window with this native handle, or none.
  static TWindow* WindowOfHandle(void* NativeHandle);

private:
  IMessagePresenter& FBlocking;
};
