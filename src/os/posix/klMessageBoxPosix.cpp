#include <cstdio>

#include "klMessageBox.h"

namespace {

std::string OneLine(const std::string& Text) {
  std::string Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;  // CR LF: one space
    Line += Text[I] == '\r' || Text[I] == '\n' ? ' ' : Text[I];
  }
  return Line;
}

// Without a desktop toolkit of our own here, the box goes to standard error and answers
// the way every caller goes ahead.
class TStandardErrorPresenter : public IMessagePresenter {
public:
  TMsgResult ShowMessageBox(void*, const std::string& Text, const std::string& Caption, TMsgKind,
                            TMsgButtons Buttons) override {
    const std::string Line = (Caption.empty() ? "" : OneLine(Caption) + ": ") + OneLine(Text) + "\n";
    std::fputs(Line.c_str(), stderr);
    std::fflush(stderr);
    return Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
  }
};

}  // namespace

IMessagePresenter& SystemMessagePresenter() {
  static TStandardErrorPresenter Presenter;
  return Presenter;
}
