// The plug-in's commands asking through the toolkit's boxes, in-process on the headless backend:
// the module waits for the key that answers the box.
#include <gtest/gtest.h>

#include "klDesktop.h"
#include "klHeadless.h"
#include "klMessageDialog.h"
#include "klSkin.h"
#include "klToolkitMessagePresenter.h"
#include "plugin/PluginFixture.h"

namespace {

class PluginBoxesTest : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&P);
    ActivateSkin("Carbon");
  }
  void TearDown() override {
    PluginFixture::TearDown();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  static TMessageDialog* OpenBox() {
    for (TWindow* W : TDesktop::Get().Windows())
      if (auto* Box = dynamic_cast<TMessageDialog*>(W); Box && Box->IsOpen()) return Box;
    return nullptr;
  }
  THeadlessPlatform P;
  TToolkitMessagePresenter Toolkit{Presenter};
};

TEST_F(PluginBoxesTest, InitLoadsTheInitPresetOnlyAfterEnter) {
  const struct {
    int Key;
    float Want;
  } Cases[] = {{vk::Escape, 40}, {vk::Return, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    Create();
    Plugin->SetMessagePresenter(&Toolkit);
    SetParam("Note1 End", 40);
    Plugin->CmdInit();
    TMessageDialog* Box = OpenBox();
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->Caption(), "Init");
    EXPECT_EQ(Box->Kind(), TMessageKind::Confirmation);
    EXPECT_EQ(Param("Note1 End"), 40);
    P.Key(C.Key);
    EXPECT_EQ(Param("Note1 End"), C.Want);
    TDesktop::Get().Settle();
    EXPECT_EQ(OpenBox(), nullptr);
  }
  EXPECT_TRUE(Presenter.Boxes.empty());  // nothing fell back to the blocking form
}

}  // namespace
