// The editor's cost as a host meets it: the library loaded by path, its editor opened through the
// effect record in a real host window (run under Xvfb), and the host's idle calls.
//
// - FirstOpen: effEditOpen and the idle after it in a freshly loaded library (nothing of an
//   earlier open left in the process).
// - LaterOpen: the same with the library loaded and its editor opened and closed before.
// - IdleNothingChanged: one idle call while nothing changed.
// - ParameterChange: a delay slider's parameter set by the host and the idle that shows it;
//   counter pixels_put is what the editor put on the screen for it.
//
// Instructions (the open goals are given in them) are callgrind's count over the host's editor
// calls: valgrind --tool=callgrind --toggle-collect='TTestHost::EditOpen*'
// --toggle-collect='TTestHost::EditIdle*' harmolo_editor_bench --benchmark_filter=FirstOpen, divided
// by the iterations (README, Speed).
//
// The pixels put are counted at XPutImage: this program exports its own XPutImage, which the
// library's calls reach first, and hands each call on to Xlib's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "klTestHost.h"
#include "klTestScreen.h"
// After our headers: Xlib's macros (Status) clash with their names.
#include <X11/Xlib.h>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kEditorWidth = 708, kEditorHeight = 552;
constexpr int kIdlesPerTiming = 32;
int64_t GPixelsPut = 0;

double Seconds(TClock::time_point From, TClock::time_point To) {
  return std::chrono::duration<double>(To - From).count();
}

// A host with its window and, once Open has run, the editor in it.
struct TEditorHost {
  TTestScreen& Screen;
  TTestHost Host{HarmoloLibraryPath()};
  THostWindow Window{Screen, {0, 0, kEditorWidth, kEditorHeight}};

  explicit TEditorHost(TTestScreen& S) : Screen(S) {}
  // Opens the editor and idles it once: the first full frame is on the screen after it.
  double TimedOpen() {
    const auto Start = TClock::now();
    Host.EditOpen(Window.Handle());
    Host.EditIdle();
    const auto End = TClock::now();
    Settle();
    return Seconds(Start, End);
  }
  // Lets the window system's answers to the open arrive and be handled.
  void Settle() {
    for (int I = 0; I < 4; ++I) {
      Screen.Sync();
      Host.EditIdle();
    }
  }
};

void BM_FirstOpen(benchmark::State& State) {
  TTestScreen Screen;
  for (auto _ : State) {
    TEditorHost H(Screen);
    State.SetIterationTime(H.TimedOpen());
    H.Host.EditClose();
  }
}

void BM_LaterOpen(benchmark::State& State) {
  TTestScreen Screen;
  TEditorHost H(Screen);
  H.TimedOpen();
  H.Host.EditClose();
  for (auto _ : State) {
    State.SetIterationTime(H.TimedOpen());
    H.Host.EditClose();
    H.Screen.Sync();
  }
}

void BM_IdleNothingChanged(benchmark::State& State) {
  TTestScreen Screen;
  TEditorHost H(Screen);
  H.TimedOpen();
  for (auto _ : State) {
    const auto Start = TClock::now();
    for (int I = 0; I < kIdlesPerTiming; ++I) H.Host.EditIdle();
    State.SetIterationTime(Seconds(Start, TClock::now()) / kIdlesPerTiming);
  }
  H.Host.EditClose();
}

int ParamIndex(TTestHost& Host, const std::string& Name) {
  for (int I = 0; I < Host.Effect()->numParams; ++I)
    if (Host.ParamName(I) == Name) return I;
  return -1;
}

void BM_ParameterChange(benchmark::State& State) {
  TTestScreen Screen;
  TEditorHost H(Screen);
  H.TimedOpen();
  const int Param = ParamIndex(H.Host, "Note2 Start");
  if (Param < 0) {
    State.SkipWithError("no parameter \"Note2 Start\"");
    return;
  }
  int64_t Changes = 0, Pixels = 0;
  for (auto _ : State) {
    const float Value = (Changes % 2) ? 0.25f : 0.75f;
    const int64_t PixelsBefore = GPixelsPut;
    const auto Start = TClock::now();
    H.Host.SetParam(Param, Value);
    H.Host.EditIdle();
    State.SetIterationTime(Seconds(Start, TClock::now()));
    Pixels += GPixelsPut - PixelsBefore;
    ++Changes;
  }
  State.counters["pixels_put"] = Changes ? double(Pixels) / double(Changes) : 0;
  H.Host.EditClose();
}

}  // namespace

// Counts what the library puts on the screen, then puts it there with Xlib's own function.
extern "C" [[gnu::visibility("default")]] int XPutImage(Display* D, Drawable W, GC G, XImage* I, int SX, int SY, int DX, int DY, unsigned Width,
                         unsigned Height) {
  using TPut = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  static const auto Real = reinterpret_cast<TPut>(dlsym(RTLD_NEXT, "XPutImage"));
  GPixelsPut += int64_t(Width) * int64_t(Height);
  return Real(D, W, G, I, SX, SY, DX, DY, Width, Height);
}

BENCHMARK(BM_FirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LaterOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_IdleNothingChanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_ParameterChange)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The editor opens as a new user's does: its settings (zoom, skin) in a fresh documents folder,
// not the ones of whoever runs the program.
int main(int argc, char** argv) {
  char Folder[] = "/tmp/harmolo-editor-bench-XXXXXX";
  if (!mkdtemp(Folder)) return 1;
  setenv("XDG_DOCUMENTS_DIR", Folder, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder);
  return 0;
}
