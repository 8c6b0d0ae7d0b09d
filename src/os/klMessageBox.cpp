/*
 * Gives IMessagePresenter a default asynchronous box that shows a blocking ShowMessageBox and then
 * passes its answer to Done.
 */
#include "klMessageBox.h"

IMessagePresenter::~IMessagePresenter() = default;

void IMessagePresenter::ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                            TMsgKind Kind, TMsgButtons Buttons,
                                            std::function<void(TMsgResult)> Done) {
  TMsgResult Answer = ShowMessageBox(OwnerWindow, Text, Caption, Kind, Buttons);
  // An empty Done is allowed, and the answer is then dropped.
  if (Done) Done(Answer);
}
