/*
 * Tests two message presenters. The recording one keeps each box it is asked to show and answers
 * from a scripted queue. The system one, off Windows, prints each box as a single line on standard
 * error and returns at once.
 */
#include <gtest/gtest.h>

#include "klMessageBox.h"
#include "klRecordingPresenter.h"

namespace {

TEST(RecordingPresenterTest, RecordsEveryBoxAndAnswersFromTheScript) {
  TRecordingPresenter Presenter;
  int Owner = 0;
  // Only one answer is queued; once the queue is empty, later boxes get Yes for a Yes/No box and
  // OK for an OK box, and the queue ends empty because each answer is taken off it.
  Presenter.Answers = {TMsgResult::No};
  EXPECT_EQ(Presenter.ShowMessageBox(&Owner, "Initialize preset?", "Init", TMsgKind::Confirmation, TMsgButtons::YesNo),
            TMsgResult::No);
  EXPECT_EQ(Presenter.ShowMessageBox(nullptr, "Overwrite existing preset?", "Preset Exists", TMsgKind::Confirmation,
                                     TMsgButtons::YesNo),
            TMsgResult::Yes);
  EXPECT_EQ(Presenter.ShowMessageBox(nullptr, "Error saving settings.", "Save Settings", TMsgKind::Warning,
                                     TMsgButtons::OK),
            TMsgResult::OK);
  ASSERT_EQ(Presenter.Boxes.size(), 3u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Init");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Initialize preset?");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(Presenter.Boxes[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Presenter.Boxes[0].Owner, &Owner);
  EXPECT_EQ(Presenter.Boxes[2].Kind, TMsgKind::Warning);
  EXPECT_EQ(Presenter.Boxes[2].Owner, nullptr);
  EXPECT_TRUE(Presenter.Answers.empty());
}

#ifndef _WIN32
TEST(SystemMessagePresenterTest, WritesOneLineToStandardErrorAndGoesAhead) {
  const struct {
    std::string Caption, Text;
    TMsgButtons Buttons;
    std::string Line;
    TMsgResult Answer;
  } Cases[] = {
      {"Save Settings", "Error saving settings.\r\n\r\n\"Disk full\"", TMsgButtons::OK,
       "Save Settings: Error saving settings.  \"Disk full\"\n", TMsgResult::OK},
      {"Init", "Initialize preset?", TMsgButtons::YesNo, "Init: Initialize preset?\n", TMsgResult::Yes},
      {"", "a\nb\rc", TMsgButtons::OK, "a b c\n", TMsgResult::OK},
  };
  // Each line break, whether CRLF, LF or lone CR, becomes one space, so the two CRLFs in the first
  // case give two spaces. An empty caption drops the "caption: " prefix, and a Yes/No box answers
  // Yes.
  for (const auto& Case : Cases) {
    testing::internal::CaptureStderr();
    const TMsgResult Answer =
        SystemMessagePresenter().ShowMessageBox(nullptr, Case.Text, Case.Caption, TMsgKind::Warning, Case.Buttons);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Case.Line);
    EXPECT_EQ(Answer, Case.Answer);
  }
}
#endif

}  // namespace
