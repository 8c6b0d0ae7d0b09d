// A message presenter that records every box and answers from a script, for tests.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "klMessageBox.h"

// [ui]
class TRecordingPresenter : public IMessagePresenter {
public:
  struct TBox {
    std::string Caption, Text;
    TMsgKind Kind;
    TMsgButtons Buttons;
    void* Owner;
    bool Async = false;  // shown through the asynchronous form
  };
  std::vector<TBox> Boxes;
  // The next answers; when empty: Yes for YesNo, OK for OK.
  std::deque<TMsgResult> Answers;
  // When set, asynchronous boxes stay up until Answer is called, as a user would take their time.
  bool AnswerLater = false;

  TMsgResult ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                            TMsgButtons Buttons) override;
  void ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                           TMsgButtons Buttons, std::function<void(TMsgResult)> Done) override;
  // Boxes still waiting for their answer, oldest first.
  size_t PendingCount() const { return FPending.size(); }
  // Answers the oldest waiting box; false when none is waiting.
  bool Answer(TMsgResult Result);

private:
  TMsgResult NextAnswer(TMsgButtons Buttons);
  std::deque<std::function<void(TMsgResult)>> FPending;
};
