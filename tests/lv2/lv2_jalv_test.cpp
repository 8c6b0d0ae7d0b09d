// The editor embedded in a real LV2 host: jalv.gtk3 on a JACK server with its dummy driver, under
// Xvfb, driven with real pointer input and seen through pictures of the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "klLv2TestHost.h"
#include "klTestScreen.h"

extern char** environ;

namespace {

constexpr int kEditorWidth = 708, kEditorHeight = 552;
// The first note row's velocity knob, in the editor.
constexpr int kKnobX = 3 + 66 + 496 + 24, kKnobY = 45 + 9 + 29 + 24;

class TProcess {
public:
  TProcess(const std::vector<std::string>& Args, const std::string& Output) {
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    posix_spawn_file_actions_addopen(&Files, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Files, 1, 2);
    if (posix_spawnp(&FPid, Argv[0], &Files, nullptr, Argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Files);
  }
  ~TProcess() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(FPid, nullptr, WNOHANG) == 0) kill(FPid, SIGKILL), waitpid(FPid, nullptr, 0);
  }
  // Reaps the process once it has ended, so that its id is never signalled afterwards.
  bool Running() {
    if (FPid > 0 && waitpid(FPid, nullptr, WNOHANG) != 0) FPid = -1;
    return FPid > 0;
  }

private:
  pid_t FPid = -1;
};

std::string Contents(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

void Wait(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

class JalvTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A server of this test's own, so that parallel runs never meet.
    Server = "harmolo-lv2-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", Server.c_str(), 1);
    setenv("LV2_PATH", (HarmoloBundlePath() + "/..:/usr/lib/lv2").c_str(), 1);
    Jack = std::make_unique<TProcess>(std::vector<std::string>{"jackd", "-n", Server, "-d", "dummy", "-r", "44100", "-p", "256"},
                                      Folder.File("jackd.log"));
    Wait(1500);
  }
  // jalv.gtk3 (or another jalv) with the plug-in and its editor; the editor's frame once drawn.
  TScreenRect Open(const std::vector<std::string>& Options, const std::string& Program = "jalv.gtk3") {
    std::vector<std::string> Args = {Program};
    Args.insert(Args.end(), Options.begin(), Options.end());
    Args.push_back("http://kelvane.com/plugins/harmolo");
    Jalv = std::make_unique<TProcess>(Args, Folder.File("jalv.log"));
    int Starts = 1;
    for (int i = 0; i < 150; ++i) {
      Wait(100);
      // A JACK server still starting turns jalv away: it tries again, as a user would.
      if (!Jalv->Running() && Starts < 5) {
        Wait(500);
        Jalv = std::make_unique<TProcess>(Args, Folder.File("jalv.log"));
        ++Starts;
        continue;
      }
      Screen.Sync();
      for (const TScreenRect& R : Screen.TopLevelWindows())
        if (R.W >= kEditorWidth && R.H >= kEditorHeight) {
          Wait(800);  // its first idle rounds: the editor draws
          Screen.Sync();
          return {R.X + R.W - kEditorWidth, R.Y + R.H - kEditorHeight, kEditorWidth, kEditorHeight};
        }
    }
    ADD_FAILURE() << "no editor window; jalv said:\n" << Contents(Folder.File("jalv.log"));
    return {};
  }

  TLv2TempFolder Folder;
  std::string Server;
  TTestScreen Screen;
  std::unique_ptr<TProcess> Jack, Jalv;
};

TEST_F(JalvTest, EditorIsDrawnInTheHostsWindowAndShowsTheHostsValues) {
  const TScreenRect Frame = Open({"-c", "note1_velocity_scale=100"});
  ASSERT_GT(Frame.W, 0);
  const TScreenPicture Shown = Screen.Grab(Frame);
  std::set<uint32_t> Colours(Shown.Pixels.begin(), Shown.Pixels.end());
  EXPECT_GT(Colours.size(), 50u) << "the editor's controls, not a plain window";
  EXPECT_LT(Shown.Count(0x000000, {0, 0, Frame.W, Frame.H}), Frame.W * Frame.H / 10) << "painted, not left black";
  const TScreenRect Knob{kKnobX - 24, kKnobY - 24, 48, 48};
  const TScreenPicture Turned = Screen.Grab({Frame.X + Knob.X, Frame.Y + Knob.Y, Knob.W, Knob.H});
  Jalv.reset();
  // The same editor with the host's value at its default shows the knob turned back.
  const TScreenRect Again = Open({});
  ASSERT_GT(Again.W, 0);
  const TScreenPicture Default = Screen.Grab({Again.X + Knob.X, Again.Y + Knob.Y, Knob.W, Knob.H});
  EXPECT_NE(Turned.Pixels, Default.Pixels);
}

// jalv's console host cannot embed: it shows the editor through the show interface, in the
// editor's own window.
TEST_F(JalvTest, ConsoleHostShowsTheEditorInItsOwnWindow) {
  const TScreenRect Frame = Open({"-s"}, "jalv");
  ASSERT_GT(Frame.W, 0);
  const TScreenPicture Shown = Screen.Grab(Frame);
  std::set<uint32_t> Colours(Shown.Pixels.begin(), Shown.Pixels.end());
  EXPECT_GT(Colours.size(), 50u) << "the editor's controls, not a plain window";
}

}  // namespace
