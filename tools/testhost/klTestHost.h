// A small VST 2.x host of our own: loads a plug-in library by path through its exported entry
// point, as a host does, and plays blocks through it with a simulated transport.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "klVst2Abi.h"

class TPluginLibrary;
typedef TVstEffect*(KLVST_CALL* TVstEntry)(TVstHostCallback Host);

// Not thread-safe: one thread drives one host.
class TTestHost {
public:
  // Loads by path, calls VSTPluginMain (or main) with our callback, checks the record, sends
  // effOpen. Throws std::runtime_error with one clear sentence when anything fails.
  explicit TTestHost(const std::string& LibraryPath);
  // The same with an entry point linked into the running program.
  explicit TTestHost(TVstEntry Entry);
  ~TTestHost();  // effClose, unload
  TTestHost(const TTestHost&) = delete;
  TTestHost& operator=(const TTestHost&) = delete;

  TVstEffect* Effect() { return FEffect; }
  intptr_t Dispatch(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0);

  std::string EffectName();
  std::string VendorString();
  std::string ProductString();
  std::string ProgramName();
  std::string ParamName(int i);
  std::string ParamLabel(int i);
  std::string ParamDisplay(int i);
  bool ParamProperties(int i, TVstParameterProperties& Out);
  float GetParam(int i);
  void SetParam(int i, float Normalised);
  intptr_t CanDo(const std::string& What);

  void SetSampleRate(float Rate);
  void SetBlockSize(int32_t Frames);
  void Resume();
  void Suspend();

  // The editor opcodes as hosts send them. EditGetRect is false when the plug-in gives no size.
  bool EditGetRect(int& Width, int& Height);
  bool EditOpen(void* ParentWindow);
  void EditIdle();
  void EditClose();

  std::vector<uint8_t> GetChunk(bool Program);
  void SetChunk(const std::vector<uint8_t>& Bytes, bool Program);

  struct TTransport {
    bool Playing = false;
    double SamplePos = 0;
    double SampleRate = 44100;
    double Tempo = 120;
    bool ProvidesTimeInfo = true;
  };
  TTransport Transport;  // answered to audioMasterGetTime (flags bit 2 when playing)
  std::string HostProductString = "Harmolo Test Host";  // answered to audioMasterGetProductString

  // One block: effProcessEvents with In (if any), then processReplacing with Frames frames;
  // while playing, SamplePos advances by Frames afterwards.
  void ProcessBlock(const std::vector<TVstMidiEvent>& In, int32_t Frames);
  static TVstMidiEvent Midi(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t DeltaFrames);

  struct TReceived {
    int64_t Block;
    int32_t DeltaFrames;
    uint8_t Status, Data1, Data2;
  };
  // What the host has been sent, in storage kept between blocks as a host keeps its event buffer.
  class TReceivedList {
  public:
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    void clear() { FCount = 0; }
    const TReceived& operator[](std::size_t Index) const { return FItems[Index]; }
    const TReceived& back() const { return FItems[FCount - 1]; }
    const TReceived* begin() const { return FItems.get(); }
    const TReceived* end() const { return FItems.get() + FCount; }
    // Room for Count more at the end, written in place and then counted in by Commit.
    TReceived* Reserve(std::size_t Count) {
      if (FCapacity - FCount < Count) [[unlikely]]
        Grow(FCount + Count);
      return FItems.get() + FCount;
    }
    void Commit(std::size_t Count) { FCount += Count; }

  private:
    void Grow(std::size_t MinCapacity);
    std::unique_ptr<TReceived[]> FItems;
    std::size_t FCount = 0, FCapacity = 0;
  };
  TReceivedList Received;  // everything sent through audioMasterProcessEvents
  int ProcessEventsCalls = 0;       // number of audioMasterProcessEvents calls
  std::vector<std::pair<int32_t, float>> Automations;  // audioMasterAutomate (index, normalised)
  // audioMasterBeginEdit, audioMasterAutomate and audioMasterEndEdit in the order they came (opcode, index).
  std::vector<std::pair<int32_t, int32_t>> Edits;
  // audioMasterSizeWindow: the sizes asked for (width, height), and what the host does with one;
  // without it the host answers that it cannot resize.
  std::vector<std::pair<int, int>> SizeWindows;
  std::function<bool(int Width, int Height)> ResizeWindow;
  std::vector<int32_t> EntryCallbacks;  // opcodes the plug-in sent before its entry point returned
  int64_t BlockIndex = 0;
  // The last block's output channels; filled with a marker before each block, so silence shows.
  std::vector<std::vector<float>> Outputs;
  static constexpr float kOutputMarker = 0.25f;

  // Our answer to every callback of the plug-in (public for the C trampoline).
  intptr_t HostCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);

private:
  void Open(TVstEntry Entry);
  [[gnu::noinline]] intptr_t OtherCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  intptr_t ReceiveEvents(const TVstEvents* Events);
  intptr_t TimeInfo();
  intptr_t AnswerProduct(char* Text);
  std::string TextOf(int32_t Opcode, int32_t Index);

  std::unique_ptr<TPluginLibrary> FLibrary;  // declared first: unloaded after effClose
  TVstEffect* FEffect = nullptr;
  TVstTimeInfo FTimeInfo{};
  double FBeatsPerSample = 0;
  int32_t FBlockSize = 1024;
  bool FInBlock = false;
};

// The plug-in library of this build, next to the running executable (all outputs land in bin/).
std::string HarmoloLibraryPath();
