// Hosts that open and close Harmolo many times, hold several instances, and play quiet blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "klTestHost.h"

namespace {

// Drives Harmolo the way hosts use it over a session: many openings and closings in a row, several
// live instances at once, silent blocks while the transport starts and stops, and the callbacks
// made while the entry point is still running. Each test builds its own TTestHost from the library
// path, and the last one checks that a library that cannot be loaded gives a single runtime_error.
TEST(LifecycleTest, OpensAndClosesTwoHundredTimes) {
  for (int i = 0; i < 200; ++i) {
    TTestHost Host(HarmoloLibraryPath());
    ASSERT_EQ(Host.EffectName(), "Harmolo") << i;
    // i % 31 keeps the index inside the 31 parameters the init preset sets.
    Host.SetParam(i % 31, 0.5f);
    Host.ProcessBlock({}, 32);
  }
}

TEST(LifecycleTest, EightInstancesAtOnceKeepTheirOwnState) {
  std::vector<std::unique_ptr<TTestHost>> Hosts;
  for (int k = 0; k < 8; ++k) Hosts.push_back(std::make_unique<TTestHost>(HarmoloLibraryPath()));
  for (int k = 0; k < 8; ++k) {
    // Every instance must get its own effect record, compared against each one made before it.
    for (int j = 0; j < k; ++j) EXPECT_NE(Hosts[k]->Effect(), Hosts[j]->Effect());
    // Eight distinct values, 0, 0.125 up to 0.875, so any shared state shows up on read-back.
    Hosts[k]->SetParam(0, float(k) / 8);
  }
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(Hosts[k]->GetParam(0), float(k) / 8) << k;
    Hosts[k]->ProcessBlock({}, 128);
  }
  // Removing the fourth host destroys that instance in the middle of the set; the other seven must
  // go on answering.
  Hosts.erase(Hosts.begin() + 3);
  for (auto& Host : Hosts) EXPECT_EQ(Host->ProductString(), "Harmolo");
}

TEST(LifecycleTest, QuietBlocksAreSilentAndSendNothing) {
  TTestHost Host(HarmoloLibraryPath());
  Host.SetSampleRate(48000);
  Host.SetBlockSize(512);
  Host.Resume();
  for (bool Playing : {false, true, false}) {
    // With no MIDI coming in, output stays silent and nothing is sent whether the transport is
    // stopped or playing.
    Host.Transport.Playing = Playing;
    for (int Block = 0; Block < 4; ++Block) {
      Host.ProcessBlock({}, 512);
      ASSERT_EQ(Host.Outputs.size(), 2u);
      for (const std::vector<float>& Channel : Host.Outputs) EXPECT_EQ(Channel, std::vector<float>(512, 0.0f));
    }
  }
  Host.Suspend();
  EXPECT_EQ(Host.ProcessEventsCalls, 0);
  EXPECT_TRUE(Host.Received.empty());
}

TEST(LifecycleTest, EntryPointAsksTheHostNothingButWhatCreationNeeds) {
  // The host has no effect record before the entry returns: no automation, no questions that
  // need one. The init preset's reset sets all 31 parameters in that time.
  const int32_t Expected[] = {vst::audioMasterVersion, vst::audioMasterGetVendorString,
                              vst::audioMasterGetProductString, vst::audioMasterGetVendorVersion,
                              vst::audioMasterCanDo};
  TTestHost Host(HarmoloLibraryPath());
  // Each callback made during creation must be one of the five queries listed above.
  for (int32_t Opcode : Host.EntryCallbacks)
    EXPECT_NE(std::find(std::begin(Expected), std::end(Expected), Opcode), std::end(Expected)) << Opcode;
  EXPECT_TRUE(Host.Automations.empty());
  // Velocity Scale (every i % 6 == 4, range -100 to 100) and Transpose (index 30, range -36 to 36)
  // start at 0 units, which is 0.5 normalised; every other parameter starts at its minimum, 0.0.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(Host.GetParam(i), i % 6 == 4 || i == 30 ? 0.5f : 0.0f) << i;
}

TEST(LifecycleTest, MissingLibraryIsOneClearError) {
  try {
    // A path that names no file, so the constructor must throw before any effect exists.
    TTestHost Host(HarmoloLibraryPath() + ".missing");
    FAIL() << "loaded";
  } catch (const std::runtime_error& E) {
    EXPECT_NE(std::string(E.what()).find("Cannot load the library"), std::string::npos) << E.what();
  }
}

}  // namespace
