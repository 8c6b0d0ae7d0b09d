// Controller bindings restored from a host project drive parameters through incoming CCs, and
// the host hears of every change as automation.
#include <gtest/gtest.h>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

TEST(LearningHostTest, BoundControllersMoveParametersAndAreReportedAsAutomation) {
  TTestHost Host{HarmoloLibraryPath()};
  Host.Resume();
  // Default slots, with "Note1 End" and "Transpose" bound to CC 11.
  Host.SetChunk(StateWithBindings({{"Note1 End", 11}, {"Transpose", 11}}), true);
  Host.Automations.clear();
  Host.Transport.Playing = true;
  Host.ProcessBlock({TTestHost::Midi(0xB3, 11, 127, 0)}, 256);
  EXPECT_FLOAT_EQ(Host.GetParam(2), 1.0f);
  EXPECT_FLOAT_EQ(Host.GetParam(30), 1.0f);
  EXPECT_EQ(Host.ParamDisplay(30), "+36");
  ASSERT_EQ(Host.Automations.size(), 2u);
  EXPECT_EQ(Host.Automations[0], (std::pair<int32_t, float>{2, 1.0f}));
  EXPECT_EQ(Host.Automations[1], (std::pair<int32_t, float>{30, 1.0f}));
  // The controller itself passes through to the host.
  ASSERT_EQ(Host.Received.size(), 1u);
  EXPECT_EQ(Host.Received[0].Status, 0xB3);
  // A chord played now is transposed by the controller's value.
  Host.ProcessBlock({TTestHost::Midi(0x90, 60, 100, 0)}, 256);
  EXPECT_EQ(Host.Received[1].Data1, 96);
  // And the bindings are part of the state the host saves again.
  TTestHost Other{HarmoloLibraryPath()};
  Other.Resume();
  Other.SetChunk(Host.GetChunk(true), true);
  EXPECT_FLOAT_EQ(Other.GetParam(30), 1.0f);
  Other.Transport.Playing = true;
  Other.ProcessBlock({TTestHost::Midi(0xB0, 11, 0, 0)}, 64);
  EXPECT_FLOAT_EQ(Other.GetParam(2), 0.0f);
  EXPECT_FLOAT_EQ(Other.GetParam(30), 0.0f);
}

}  // namespace
