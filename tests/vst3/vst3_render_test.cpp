// harmolo-render through Harmolo.vst3 gives the very MIDI file and stored state the VST 2
// library gives: the release checks' cases, long delays, a preset file, and live playing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "klVst3Host.h"
#include "klPluginLibrary.h"
#include "klRenderApp.h"
#include "klRenderFiles.h"
#include "klTestHost.h"

namespace {

struct TRenderCase {
  const char* Name;
  std::vector<std::string> Options;
};
// A named set of harmolo-render options; Name labels the case in failure traces and starts the
// names of its output files.
const std::vector<TRenderCase> kRenderCases = {
    {"default", {}},
    {"shaped", {"--param", "Note2 Start=10", "--param", "Note3 Velocity Scale=-40", "--param", "Note1 End=300",
                "--param", "Transpose=-5", "--slot", "4", "--rate", "48000", "--block", "256"}},
    {"nochord", {"--slot", "No Chord", "--param", "Transpose=12", "--block", "32"}},
    {"delays", {"--param", "Note1 Start=500", "--param", "Note2 End=1000", "--param", "Note4 Start=300",
                "--param", "Note2 Velocity Scale=60", "--block", "64"}},
    {"live", {"--live", "--param", "Note2 Start=10", "--block", "2048"}},
};

// A scratch folder in the system temp directory, named after the test run's random seed; it is
// created on construction and removed, with everything in it, on destruction.
class TFolder {
public:
  TFolder() : FPath(std::filesystem::temp_directory_path() / ("harmolo-vst3-render-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::create_directories(FPath);
  }
  ~TFolder() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

private:
  std::filesystem::path FPath;
};

// Renders melody.mid from the executable's folder into Tag.mid and saves the state to Tag.state,
// then returns the MIDI bytes followed by the state bytes, so one comparison covers both. An empty
// Plugin leaves out --plugin, so the VST 2 library renders; an empty Preset leaves out --preset. A
// failed run or an empty state is recorded as a test failure, but the bytes read are still
// returned.
std::vector<uint8_t> Render(const TFolder& Folder, const std::string& Tag, const TRenderCase& Case,
                            const std::string& Plugin, const std::string& Preset = "") {
  std::vector<std::string> Args = {ExecutableFolder() + "/melody.mid", Folder.File(Tag + ".mid"), "--save-state",
                                   Folder.File(Tag + ".state")};
  Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
  if (!Plugin.empty()) Args.insert(Args.end(), {"--plugin", Plugin});
  if (!Preset.empty()) Args.insert(Args.end(), {"--preset", Preset});
  std::ostringstream Out, Err;
  EXPECT_EQ(RunHarmoloRender(Args, Out, Err), 0) << Err.str();
  std::vector<uint8_t> Bytes = ReadFileBytes(Folder.File(Tag + ".mid"));
  const std::vector<uint8_t> State = ReadFileBytes(Folder.File(Tag + ".state"));
  EXPECT_FALSE(State.empty());
  Bytes.insert(Bytes.end(), State.begin(), State.end());
  return Bytes;
}

// The "-vst" and "-vst3" tags keep each edition's files apart in the shared folder.
TEST(Vst3Render, SameMidiFileAndStateAsTheVst2Library) {
  TFolder Folder;
  for (const TRenderCase& C : kRenderCases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Render(Folder, std::string(C.Name) + "-vst", C, ""),
              Render(Folder, std::string(C.Name) + "-vst3", C, HarmoloVst3Path()));
  }
  // A preset file loads through either edition's state call: the delays case's state as one.
  const std::string Preset = Folder.File("delays-vst.state");
  // The preset is the state saved by the loop's VST 2 "delays" render, so this must run after the
  // loop; only the block size is set here.
  const TRenderCase Plain{"preset", {"--block", "128"}};
  EXPECT_EQ(Render(Folder, "preset-vst", Plain, "", Preset), Render(Folder, "preset-vst3", Plain, HarmoloVst3Path(), Preset));
}

}  // namespace
