/*
 * Records every box shown and answers it from the scripted Answers queue; asynchronous boxes
 * either answer at once or, with AnswerLater, wait in FPending until Answer hands them a result in
 * the order they were shown.
 */
#include "klRecordingPresenter.h"

TMsgResult TRecordingPresenter::NextAnswer(TMsgButtons Buttons) {
  // An exhausted script gives the default, Yes for YesNo and OK otherwise.
  if (Answers.empty()) return Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
  TMsgResult Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}

TMsgResult TRecordingPresenter::ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                               TMsgKind Kind, TMsgButtons Buttons) {
  Boxes.push_back({Caption, Text, Kind, Buttons, OwnerWindow});
  return NextAnswer(Buttons);
}

void TRecordingPresenter::ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                              TMsgKind Kind, TMsgButtons Buttons,
                                              std::function<void(TMsgResult)> Done) {
  Boxes.push_back({Caption, Text, Kind, Buttons, OwnerWindow, true});
  // Done is kept unanswered and Answers is not consumed for it, since Answer supplies the result.
  if (AnswerLater) {
    FPending.push_back(std::move(Done));
    return;
  }
  TMsgResult Result = NextAnswer(Buttons);
  if (Done) Done(Result);
}

bool TRecordingPresenter::Answer(TMsgResult Result) {
  if (FPending.empty()) return false;
  std::function<void(TMsgResult)> Done = std::move(FPending.front());
  FPending.pop_front();
  // The answer may show the next box, which queues behind the others.
  if (Done) Done(Result);
  return true;
}
