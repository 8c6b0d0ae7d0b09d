// Harmolo loaded as a Winamp DSP plug-in: the header found by its exported name, one module that
// passes the player's samples through untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "klPluginLibrary.h"
#include "klTestHost.h"
#include "klWinampDsp.h"

namespace {

// Signature of the exported header getter, which is called through a pointer found at run time.
typedef TWinampDSPHeader*(KLVST_CALL* TGetHeader)();

class WinampTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here in SetUp skips the test body, so no test goes on to use a null
    // GetHeader or Header.
    GetHeader = reinterpret_cast<TGetHeader>(Library.Symbol("winampDSPGetHeader2"));
    ASSERT_NE(GetHeader, nullptr);
    Header = GetHeader();
    ASSERT_NE(Header, nullptr);
  }
  // Member initializers run in the fixture constructor, so the library is loaded before SetUp
  // looks up the symbol.
  TPluginLibrary Library{HarmoloLibraryPath()};
  TGetHeader GetHeader = nullptr;
  TWinampDSPHeader* Header = nullptr;
};

TEST_F(WinampTest, HeaderOffersOneModule) {
  EXPECT_EQ(Header->version, 0x20);
  EXPECT_STREQ(Header->description, "Harmolo");
  // A second call must return the same header pointer, not a newly built one.
  EXPECT_EQ(GetHeader(), Header);
  TWinampDSPModule* Module = Header->getModule(0);
  ASSERT_NE(Module, nullptr);
  EXPECT_NE(Module->description, nullptr);
  // Only index 0 yields a module; 1 and -1 probe the indices on either side of it.
  EXPECT_EQ(Header->getModule(1), nullptr);
  EXPECT_EQ(Header->getModule(-1), nullptr);
}

TEST_F(WinampTest, ModulePassesSamplesThroughUntouched) {
  TWinampDSPModule* Module = Header->getModule(0);
  ASSERT_NE(Module, nullptr);
  Module->Config(Module);  // Winamp may configure before Init
  ASSERT_EQ(Module->Init(Module), 0);
  struct {
    int Frames, Bps, Nch, Rate;
  } const Cases[] = {{576, 16, 2, 44100}, {128, 8, 1, 22050}, {1024, 24, 2, 48000}, {1, 32, 6, 96000}, {0, 16, 2, 44100}};
  for (const auto& C : Cases) {
    // The buffer holds twice the bytes the block needs. For example, 576 frames × 2 channels × 16
    // bits / 8 = 2304 bytes, doubled to 4608. The whole buffer is compared afterwards, so a write
    // past the block also fails.
    std::vector<uint8_t> Samples(static_cast<std::size_t>(C.Frames * C.Nch * C.Bps / 8) * 2);
    // The fill value is i*37+11 truncated to 8 bits, so neighbouring bytes differ and any rewrite
    // shows.
    for (std::size_t i = 0; i < Samples.size(); ++i) Samples[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> Before = Samples;
    EXPECT_EQ(Module->ModifySamples(Module, reinterpret_cast<short*>(Samples.data()), C.Frames, C.Bps, C.Nch, C.Rate),
              C.Frames);
    EXPECT_EQ(Samples, Before) << C.Frames << " frames of " << C.Bps << " bits";
  }
  Module->Quit(Module);
}

TEST_F(WinampTest, RestartsAfterQuit) {
  TWinampDSPModule* Module = Header->getModule(0);
  // Init must succeed again after each Quit, three times on the same module.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Module->Init(Module), 0);
    Module->Quit(Module);
  }
}

}  // namespace
