// Harmolo as a host sees it, through the library's exported entry point.
#include <gtest/gtest.h>

#include <string>

#include "klPluginLibrary.h"
#include "klTestHost.h"

namespace {

// Loads the built library into a test host and checks what Harmolo reports about itself: names,
// vendor, ID and version numbers, capability flags, channel, program and parameter counts, and its
// canDo answers. The editor flag depends on whether the build defines HARMOLO_EDITOR. The last
// test resolves both exported entry names by hand and checks that each creates a working plug-in.
class IdentityTest : public ::testing::Test {
protected:
  TTestHost Host{HarmoloLibraryPath()};
};

TEST_F(IdentityTest, NamesAndNumbers) {
  EXPECT_EQ(Host.EffectName(), "Harmolo");
  EXPECT_EQ(Host.ProductString(), "Harmolo");
  EXPECT_EQ(Host.VendorString(), "Kelvane");
  TVstEffect* E = Host.Effect();
  EXPECT_EQ(E->uniqueID, 0x6B6C3035);
  // The same ID, written as the four-character code the plug-in is built with.
  EXPECT_EQ(E->uniqueID, vst::FourCC('k', 'l', '0', '5'));
  EXPECT_EQ(E->version, 1000);
  // The vendor version matches the version field of the effect record.
  EXPECT_EQ(Host.Dispatch(vst::effGetVendorVersion), 1000);
  EXPECT_EQ(Host.Dispatch(vst::effGetPlugCategory), 2);
  EXPECT_EQ(Host.Dispatch(vst::effGetVstVersion), 2400);
}

TEST_F(IdentityTest, Capabilities) {
  TVstEffect* E = Host.Effect();
#if defined(HARMOLO_EDITOR)
  EXPECT_EQ(E->flags,
            vst::effFlagsHasEditor | vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth);
#else
  // Built without the editor (i386 Linux): the host is told there is none.
  EXPECT_EQ(E->flags, vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth);
  TVstRect* Rect = nullptr;
  // Without an editor, a rectangle request answers 0 rather than handing out a size.
  EXPECT_EQ(Host.Dispatch(vst::effEditGetRect, 0, 0, &Rect), 0);
  EXPECT_EQ(Host.Dispatch(vst::effEditOpen, 0, 0, nullptr), 0);
#endif
  EXPECT_EQ(E->numInputs, 0);
  EXPECT_EQ(E->numOutputs, 2);
  EXPECT_EQ(E->numPrograms, 1);
  EXPECT_EQ(Host.ProgramName(), "Default");
  // Five note rows of six, Transpose and three choice settings make 34.
  EXPECT_EQ(E->numParams, 34);
  EXPECT_EQ(E->ioRatio, 1.0f);
}

TEST_F(IdentityTest, CanDoAnswers) {
  for (const char* Yes : {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "2in2out"})
    EXPECT_EQ(Host.CanDo(Yes), 1) << Yes;
  // canDo compares whole strings exactly, so a lowercase variant or the empty string never answers
  // 1.
  for (const char* Other : {"receiveVstEvents", "receiveVstTimeInfo", "bypass", "offline", "midiProgramNames", "",
                            "sendvstmidievent"})
    EXPECT_NE(Host.CanDo(Other), 1) << Other;
}

TEST(EntryTest, BothEntryNamesCreateThePlugin) {
  TPluginLibrary Library(HarmoloLibraryPath());
  for (const char* Name : {"VSTPluginMain", "main"}) {
    // Symbol gives a raw address, null when the name is not exported, so the check below stops
    // that name before the host is built on it.
    TVstEntry Entry = reinterpret_cast<TVstEntry>(Library.Symbol(Name));
    ASSERT_NE(Entry, nullptr) << Name;
    TTestHost Host(Entry);
    EXPECT_EQ(Host.EffectName(), "Harmolo") << Name;
  }
}

}  // namespace
