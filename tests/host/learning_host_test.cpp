// Controller bindings restored from a host project drive parameters through incoming CCs, and
// the host hears of every change as automation.
#include <gtest/gtest.h>

#include "klMemoryStreamChunk.h"
#include "klStateStream.h"
#include "klTestHost.h"

namespace {

// A default state with two bindings: "Note1 End" and "Transpose" on CC 11.
std::vector<uint8_t> StateWithBindings() {
  TMemoryStreamChunk C;
  TStateWriter W(C.Body);
  W.WriteSignature();
  W.WriteListBegin();
  for (const char* Text : {"1.15", "", "", ""}) W.WriteString(Text);
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteListBegin();
  for (int Row = 0; Row < 5; ++Row) {
    W.WriteListBegin();
    for (int k = 0; k < 6; ++k) W.WriteFloat(0);
    W.WriteListEnd();
  }
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteFloat(7);
  W.WriteFloat(0);
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteInteger(0);
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteListEnd();  // no slots stored: they keep their defaults
  W.WriteListEnd();
  W.WriteListBegin();
  for (const char* Name : {"Note1 End", "Transpose"}) {
    W.WriteListBegin();
    W.WriteString(Name);
    W.WriteInteger(11);
    W.WriteListEnd();
  }
  W.WriteListEnd();
  return C.SaveToBytes();
}

TEST(LearningHostTest, BoundControllersMoveParametersAndAreReportedAsAutomation) {
  TTestHost Host{HarmoloLibraryPath()};
  Host.Resume();
  Host.SetChunk(StateWithBindings(), true);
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
