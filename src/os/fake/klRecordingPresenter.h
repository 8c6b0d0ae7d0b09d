// A message presenter that records every box and answers from a script, for tests.
#pragma once
#include <deque>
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
  };
  std::vector<TBox> Boxes;
  // The next answers; when empty: Yes for YesNo, OK for OK.
  std::deque<TMsgResult> Answers;

  TMsgResult ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption, TMsgKind Kind,
                            TMsgButtons Buttons) override;
};
