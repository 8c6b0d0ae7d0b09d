#include "klRecordingPresenter.h"

TMsgResult TRecordingPresenter::ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                               TMsgKind Kind, TMsgButtons Buttons) {
  Boxes.push_back({Caption, Text, Kind, Buttons, OwnerWindow});
  if (Answers.empty()) return Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
  TMsgResult Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}
