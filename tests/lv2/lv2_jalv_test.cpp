// The editor embedded in a real LV2 host: jalv.gtk3 on a JACK server with its dummy driver, under
// Xvfb, driven with real pointer input and seen through pictures of the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "klLv2TestHost.h"
#include "klSlotState.h"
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

// JACK's client calls, taken from its library at run time (the machine has the library, not its headers).
class TJack {
public:
  struct TMidiEvent {
    uint32_t Time;
    size_t Size;
    unsigned char* Buffer;
  };
  using TProcess = int (*)(uint32_t Frames, void* User);
  TJack() : FLibrary(dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL)) {
    if (!FLibrary) return;
    Load(ClientOpen, "jack_client_open"), Load(PortRegister, "jack_port_register");
    Load(SetProcessCallback, "jack_set_process_callback"), Load(Activate, "jack_activate");
    Load(ClientClose, "jack_client_close"), Load(Connect, "jack_connect"), Load(PortName, "jack_port_name");
    Load(PortGetBuffer, "jack_port_get_buffer"), Load(MidiClearBuffer, "jack_midi_clear_buffer");
    Load(MidiEventWrite, "jack_midi_event_write"), Load(MidiGetEventCount, "jack_midi_get_event_count");
    Load(MidiEventGet, "jack_midi_event_get");
  }
  ~TJack() {
    if (FLibrary) dlclose(FLibrary);
  }
  bool Loaded() const { return FLibrary && MidiEventGet; }

  static constexpr int kNoStartServer = 1, kPortIsInput = 1, kPortIsOutput = 2;
  static constexpr const char* kMidiType = "8 bit raw midi";
  void* (*ClientOpen)(const char*, int, int*, ...) = nullptr;
  void* (*PortRegister)(void*, const char*, const char*, unsigned long, unsigned long) = nullptr;
  int (*SetProcessCallback)(void*, TProcess, void*) = nullptr;
  int (*Activate)(void*) = nullptr;
  int (*ClientClose)(void*) = nullptr;
  int (*Connect)(void*, const char*, const char*) = nullptr;
  const char* (*PortName)(const void*) = nullptr;
  void* (*PortGetBuffer)(void*, uint32_t) = nullptr;
  void (*MidiClearBuffer)(void*) = nullptr;
  int (*MidiEventWrite)(void*, uint32_t, const unsigned char*, size_t) = nullptr;
  uint32_t (*MidiGetEventCount)(void*) = nullptr;
  int (*MidiEventGet)(TMidiEvent*, void*, uint32_t) = nullptr;

private:
  template <class T>
  void Load(T& Function, const char* Name) {
    Function = reinterpret_cast<T>(dlsym(FLibrary, Name));
  }
  void* FLibrary;
};

// Two clients of the test's own: one plays a passage into the host, period by period, once told
// to start; the other records what the host sends on.
class TJackPassage {
public:
  TJackPassage(TJack& Jack, std::vector<std::vector<TLv2Midi>> Periods) : FJack(Jack), FPeriods(std::move(Periods)) {
    FRecorded.resize(1 << 18);
    FPlayer = Jack.ClientOpen("harmolo-player", TJack::kNoStartServer, nullptr);
    FRecorder = Jack.ClientOpen("harmolo-recorder", TJack::kNoStartServer, nullptr);
    if (!FPlayer || !FRecorder) return;
    FOut = Jack.PortRegister(FPlayer, "out", TJack::kMidiType, TJack::kPortIsOutput, 0);
    FIn = Jack.PortRegister(FRecorder, "in", TJack::kMidiType, TJack::kPortIsInput, 0);
    Jack.SetProcessCallback(FPlayer, &Play, this);
    Jack.SetProcessCallback(FRecorder, &Record, this);
    Jack.Activate(FPlayer);
    Jack.Activate(FRecorder);
  }
  ~TJackPassage() {
    if (FPlayer) FJack.ClientClose(FPlayer);
    if (FRecorder) FJack.ClientClose(FRecorder);
  }
  bool Open() const { return FOut && FIn; }
  bool Connect(const std::string& HostIn, const std::string& HostOut) {
    return FJack.Connect(FPlayer, FJack.PortName(FOut), HostIn.c_str()) == 0 &&
           FJack.Connect(FRecorder, HostOut.c_str(), FJack.PortName(FIn)) == 0;
  }
  void Start() { FStarted.store(true); }
  bool Played() const { return FPlayed.load() >= FPeriods.size(); }
  std::vector<TLv2Midi> Recorded() const {
    return {FRecorded.begin(), FRecorded.begin() + static_cast<std::ptrdiff_t>(FCount.load())};
  }

private:
  static int Play(uint32_t Frames, void* User) {
    auto* Self = static_cast<TJackPassage*>(User);
    void* Buffer = Self->FJack.PortGetBuffer(Self->FOut, Frames);
    Self->FJack.MidiClearBuffer(Buffer);
    const size_t Period = Self->FPlayed.load();
    if (!Self->FStarted.load() || Period >= Self->FPeriods.size()) return 0;
    for (const TLv2Midi& M : Self->FPeriods[Period]) {
      const unsigned char Bytes[3] = {M.Status, M.Data1, M.Data2};
      if (Self->FJack.MidiEventWrite(Buffer, static_cast<uint32_t>(M.Frame), Bytes, 3) != 0) Self->FLost.store(true);
    }
    Self->FPlayed.store(Period + 1);
    return 0;
  }
  static int Record(uint32_t Frames, void* User) {
    auto* Self = static_cast<TJackPassage*>(User);
    void* Buffer = Self->FJack.PortGetBuffer(Self->FIn, Frames);
    size_t Count = Self->FCount.load();
    for (uint32_t i = 0, n = Self->FJack.MidiGetEventCount(Buffer); i < n && Count < Self->FRecorded.size(); ++i) {
      TJack::TMidiEvent E{};
      if (Self->FJack.MidiEventGet(&E, Buffer, i) != 0 || E.Size == 0) continue;
      Self->FRecorded[Count++] = {E.Time, E.Buffer[0], E.Size > 1 ? E.Buffer[1] : uint8_t{0}, E.Size > 2 ? E.Buffer[2] : uint8_t{0}};
    }
    Self->FCount.store(Count);
    return 0;
  }

  TJack& FJack;
  std::vector<std::vector<TLv2Midi>> FPeriods;
  std::vector<TLv2Midi> FRecorded;
  void *FPlayer = nullptr, *FRecorder = nullptr, *FOut = nullptr, *FIn = nullptr;
  std::atomic<bool> FStarted{false}, FLost{false};
  std::atomic<size_t> FPlayed{0}, FCount{0};

public:
  bool Lost() const { return FLost.load(); }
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

// In a real host the chord setup page opens over the note page, inside the editor, and "Back"
// (where "Chord Setup" is) closes it again.
TEST_F(JalvTest, TheChordSetupPageOpensAndClosesInTheHostsWindow) {
  const TScreenRect Frame = Open({});
  ASSERT_GT(Frame.W, 0);
  // The pointer waits in the screen's corner, off the editor, so that no control shows it.
  auto Away = [&] {
    Screen.MoveMouse(1279, 799);
    Screen.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // apart from a double click, too
  };
  auto Press = [&](int X, int Y) {
    Screen.MoveMouse(Frame.X + X, Frame.Y + Y);
    Screen.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Screen.Button(1, true);
    Screen.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Screen.Button(1, false);
    Away();
  };
  // The note rows: "Chord Setup" below them keeps the keyboard's focus ring once pressed.
  const TScreenRect Rows{Frame.X, Frame.Y, Frame.W, 500};
  Away();
  const TScreenPicture Editor = Screen.Grab(Rows);
  Press(645, 528);  // "Chord Setup"
  EXPECT_NE(Screen.Grab(Rows).Pixels, Editor.Pixels) << "the page shows";
  Press(645, 528);  // "Back"
  EXPECT_EQ(Screen.Grab(Rows).Pixels, Editor.Pixels) << "the note page again";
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

// jalv and a dense passage from a JACK client: a 13-note chord on every second period's key under
// a controller move on every frame, more than 170 events (a 4096-byte buffer) a period. Everything
// comes through, and every note-on meets its note-off. (jalv gives its MIDI ports at least the
// size a port asks for; on JACK 2 it gives 32768 bytes anyway, so a full buffer is tried with the
// test host, in harmolo_lv2_tests.)
TEST_F(JalvTest, ADensePassageLeavesNoNoteSounding) {
  TJack Jack;
  ASSERT_TRUE(Jack.Loaded()) << "libjack.so.0";
  {
    TLv2TestHost Source(HarmoloBundlePath());
    Source.Restore(StateWithSlots({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {}));
    Source.SaveState(Folder.File("state"), "state.ttl");
  }
  constexpr int kPeriods = 80, kControllers = 250;  // the server's periods of 256 frames
  std::vector<std::vector<TLv2Midi>> Periods(kPeriods + 8);
  int Keys = 0;
  for (int p = 0; p < kPeriods; ++p) {
    if (p % 2 == 0) {
      if (p > 0) Periods[p].push_back({0, 0x80, static_cast<uint8_t>(48 + (p / 2 + 24) % 25), 0});
      Periods[p].push_back({1, 0x90, static_cast<uint8_t>(48 + (p / 2) % 25), 100});
      ++Keys;
    }
    for (int i = 0; i < kControllers; ++i) Periods[p].push_back({4 + i, 0xB0, 1, static_cast<uint8_t>(i % 128)});
  }
  Periods[kPeriods].push_back({0, 0x80, static_cast<uint8_t>(48 + (kPeriods / 2 - 1) % 25), 0});
  TJackPassage Passage(Jack, Periods);
  ASSERT_TRUE(Passage.Open());
  const TScreenRect Frame = Open({"-n", "harmolo-dense", "-x", "-l", Folder.File("state")});
  ASSERT_GT(Frame.W, 0);
  ASSERT_TRUE(Passage.Connect("harmolo-dense:events_in", "harmolo-dense:midi_out")) << Contents(Folder.File("jalv.log"));
  Wait(300);
  Passage.Start();
  for (int i = 0; i < 100 && !Passage.Played(); ++i) Wait(100);
  ASSERT_TRUE(Passage.Played());
  Wait(500);
  EXPECT_FALSE(Passage.Lost());
  std::map<int, int> Sounding;  // by channel and key
  int NoteOns = 0, Controllers = 0;
  for (const TLv2Midi& M : Passage.Recorded()) {
    const int Key = (M.Status & 0x0F) << 8 | M.Data1;
    if ((M.Status & 0xF0) == 0x90 && M.Data2 > 0) ++Sounding[Key], ++NoteOns;
    else if (((M.Status & 0xF0) == 0x80 || (M.Status & 0xF0) == 0x90) && Sounding[Key] > 0) --Sounding[Key];
    else if ((M.Status & 0xF0) == 0xB0) ++Controllers;
  }
  EXPECT_EQ(Controllers, kPeriods * kControllers);
  EXPECT_EQ(NoteOns, Keys * 13);
  for (const auto& [Key, Count] : Sounding) EXPECT_EQ(Count, 0) << "key " << (Key & 0xFF) << " left sounding";
}

}  // namespace
