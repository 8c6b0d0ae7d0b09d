// A small CLAP host of our own: loads a plug-in library by path through its exported clap_entry,
// as a host does, creates its first plug-in and plays blocks through it with a simulated transport.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klClapAbi.h"

class TPluginLibrary;
struct TOutList;

// Not thread-safe: one thread drives one host (it plays the main and the audio thread in turn).
class TClapTestHost {
public:
  // Loads by path, calls clap_entry.init, takes the plug-in factory, creates and inits the first
  // plug-in. Dialects is what the host's note ports take. Throws std::runtime_error with one clear
  // sentence when anything fails.
  explicit TClapTestHost(const std::string& LibraryPath, uint32_t Dialects = clap::kNoteDialectClap | clap::kNoteDialectMidi);
  ~TClapTestHost();  // stops, deactivates, destroys, deinit, unloads
  TClapTestHost(const TClapTestHost&) = delete;
  TClapTestHost& operator=(const TClapTestHost&) = delete;

  const TClapPlugin* Plugin() const { return FPlugin; }
  const TClapPluginDescriptor* Descriptor() const { return FDescriptor; }
  template <class T>
  const T* Extension(const char* Id) const {
    return static_cast<const T*>(FPlugin->get_extension(FPlugin, Id));
  }

  void Activate(double SampleRate = 44100, uint32_t MaxFrames = 4096);
  void Deactivate();
  void StartProcessing();
  void StopProcessing();

  // ---- the block's input, in time order as the host delivers it --------------------------
  void Note(uint32_t Frame, bool On, int Channel, int Key, double Velocity);
  void Choke(uint32_t Frame, int Channel, int Key);  // -1: every channel, every key
  void Midi(uint32_t Frame, uint8_t Status, uint8_t Data1, uint8_t Data2);
  void Param(uint32_t Frame, uint32_t Id, double Value);
  // A transport event inside the block: playing or stopped at SamplePos (seconds time line).
  void TransportAt(uint32_t Frame, bool Playing, double SamplePos);

  struct TTransport {
    bool Present = true;  // false: process->transport is null (a free-running host)
    bool Playing = false;
    double SamplePos = 0;
    double Tempo = 120;
  };
  TTransport Transport;  // the block's transport; while playing, SamplePos moves on by the block

  // What the plug-in sent, notes in either dialect as MIDI bytes.
  struct TOut {
    uint16_t Type;  // clap::kEvent...
    uint32_t Time;
    uint8_t Status = 0, Data1 = 0, Data2 = 0;
    uint32_t ParamId = 0;
    double Value = 0;
    uint32_t Flags = 0;
    int64_t Block = 0;
  };
  // One block of Frames frames with the input added since the last one; returns its output.
  std::vector<TOut> Process(uint32_t Frames);
  // clap.params flush outside processing; returns its output.
  std::vector<TOut> Flush();
  size_t OutRoom = SIZE_MAX;  // events the host takes per block before try_push fails
  // Runs the plug-in's process() (a test counts what happens inside it); none: runs it plainly.
  std::function<void(const std::function<void()>& Run)> AroundProcess;
  int64_t BlockIndex = 0;

  // ---- clap.params and clap.state ----------------------------------------------------------
  uint32_t ParamCount();
  TClapParamInfo ParamInfo(uint32_t Index);
  double ParamValue(uint32_t Id);
  std::string ValueToText(uint32_t Id, double Value);
  bool TextToValue(uint32_t Id, const std::string& Text, double& Value);
  // The state through streams that move at most Step bytes a call.
  std::vector<uint8_t> SaveState(size_t Step = SIZE_MAX);
  bool LoadState(const std::vector<uint8_t>& Bytes, size_t Step = SIZE_MAX);

  // ---- what the plug-in asked of the host ---------------------------------------------------
  int MarkDirtyCalls = 0;
  int RequestFlushCalls = 0;
  int RescanCalls = 0;
  int RequestCallbackCalls = 0;
  std::vector<std::pair<uint32_t, uint32_t>> ResizeRequests;
  std::function<bool(uint32_t Width, uint32_t Height)> Resize;  // none: the host refuses
  // Runs the plug-in's on_main_thread once for each request_callback since the last pump.
  void PumpMainThread();

  // Host timers and descriptors the plug-in registered (clap.timer-support, clap.posix-fd-support).
  std::vector<uint32_t> Timers;
  std::vector<int> Fds;
  void FireTimers();  // each registered timer once

  // The host's answers (public for the C functions the plug-in calls).
  const void* HostExtension(const char* Id);
  uint32_t FDialects;
  int FCallbacksDue = 0;
  uint32_t FNextTimer = 1;

private:
  std::vector<TOut> Collect();
  TOutList OutList();
  static constexpr size_t kArenaBytes = 1 << 20, kArenaEvents = 16384;
  std::vector<uint8_t> FArena;  // the block's pushed events, one after another
  std::vector<size_t> FStarts;
  void Add(const void* Event, size_t Size);

  std::unique_ptr<TPluginLibrary> FLibrary;  // declared first: unloaded last
  const TClapPluginEntry* FEntry = nullptr;
  const TClapPluginDescriptor* FDescriptor = nullptr;
  const TClapPlugin* FPlugin = nullptr;
  TClapHost FHost{};
  bool FActive = false, FProcessing = false;
  double FRate = 44100;
  int64_t FSteadyTime = 0;
  std::vector<std::vector<uint8_t>> FIn;  // the coming block's events
};

// The CLAP library of this build, next to the running executable.
std::string HarmoloClapPath();
