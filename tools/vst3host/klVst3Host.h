// A small VST 3 host of our own: loads a bundle (or its library) by path, calls the module entry
// and GetPluginFactory as hosts do, creates the factory's first class and plays blocks through it
// with a simulated transport; it is the component handler and, for views, the host frame with a
// run loop.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klVst3Abi.h"

class TPluginLibrary;
namespace vst3host {
class TVst3HostHandler;
class TVst3HostEvents;
class TVst3HostChanges;
}  // namespace vst3host

// Not thread-safe: one thread drives one host (it plays the host's own and the audio thread in turn).
class TVst3TestHost {
public:
  // Throws std::runtime_error with one clear sentence when anything fails. Handler2: the host's
  // component handler answers for IComponentHandler2 (setDirty) too.
  explicit TVst3TestHost(const std::string& BundlePath, bool Handler2 = true);
  ~TVst3TestHost();  // stops, deactivates, terminates, releases, module exit, unloads
  TVst3TestHost(const TVst3TestHost&) = delete;
  TVst3TestHost& operator=(const TVst3TestHost&) = delete;

  vst3::IPluginFactory2* Factory() const { return FFactory; }
  vst3::IComponent* Component() const { return FComponent; }
  vst3::IAudioProcessor* Processor() const { return FProcessor; }
  vst3::IEditController* Controller() const { return FController; }
  template <class T>
  T* Query(const vst3::TUid& Iid) const {
    void* Object = nullptr;
    if (FComponent->queryInterface(Iid.Bytes, &Object) != vst3::kResultOk) return nullptr;
    static_cast<vst3::IUnknown*>(Object)->release();  // the host holds the component
    return static_cast<T*>(Object);
  }

  void Activate(double SampleRate = 44100, int32_t MaxFrames = 4096);
  void Deactivate();
  void StartProcessing();
  void StopProcessing();

  // ---- the coming block's input ------------------------------------------------------------
  void Note(int32_t Frame, bool On, int Channel, int Key, float Velocity);
  void KeyPressure(int32_t Frame, int Channel, int Key, float Pressure);
  // A MIDI controller, channel pressure (128), pitch bend (129) or program change (130) through
  // the plug-in's MIDI mapping, as hosts turn their MIDI into parameter changes; Value 0..1. False without a mapping.
  bool Controller(int32_t Frame, int Channel, int Number, double Value);
  void Param(int32_t Frame, vst3::TParamId Id, double Normalized);

  struct TTransport {
    bool Present = true;  // false: no process context
    bool Playing = false;
    int64_t SamplePos = 0;
    double Tempo = 120;
  };
  TTransport Transport;  // the block's transport; while playing, SamplePos moves on by the block

  // What the plug-in sent, notes and legacy controller events as MIDI bytes.
  struct TOut {
    uint16_t Type;
    int32_t Offset;
    uint8_t Status = 0, Data1 = 0, Data2 = 0;
    float Velocity = 0;  // notes: as the plug-in gave it
    int64_t Block = 0;
  };
  std::vector<TOut> Process(int32_t Frames);
  // Parameter values the plug-in reported in its last block: id and normalised value.
  std::vector<std::pair<vst3::TParamId, double>> OutParams;
  size_t OutRoom = SIZE_MAX;  // events the host's output list takes per block
  // Runs the plug-in's process() (a test counts what happens inside it); none: runs it plainly.
  std::function<void(const std::function<void()>& Run)> AroundProcess;
  int64_t BlockIndex = 0;

  // ---- parameters ----------------------------------------------------------------------------
  int32_t ParamCount();
  vst3::TParameterInfo ParamInfo(int32_t Index);
  double ParamNormalized(vst3::TParamId Id);
  double ParamPlain(vst3::TParamId Id);
  std::string ValueToText(vst3::TParamId Id, double Normalized);
  bool TextToValue(vst3::TParamId Id, const std::string& Text, double& Normalized);

  // ---- state, through streams that move at most Step bytes a call ---------------------------
  std::vector<uint8_t> SaveState(size_t Step = SIZE_MAX);
  bool LoadState(const std::vector<uint8_t>& Bytes, size_t Step = SIZE_MAX);

  // ---- what the plug-in told its component handler ---------------------------------------------
  struct TEdit {
    char Kind;  // 'b' begin, 'p' perform, 'e' end
    vst3::TParamId Id;
    double Value;
  };
  std::vector<TEdit> Edits;
  std::vector<int32_t> Restarts;
  int DirtyCalls = 0;

  // ---- the host frame, for views -----------------------------------------------------------------
  std::vector<std::pair<int, int>> ResizeRequests;
  std::function<bool(int Width, int Height)> Resize;  // none: the host refuses
  vst3::IPlugFrame* Frame();
  // The run loop's registrations: timers and descriptors the view asked for.
  int Timers() const;
  int Descriptors() const;
  void FireTimers();  // each registered timer once

private:
  std::unique_ptr<TPluginLibrary> FLibrary;  // declared first: unloaded last
  std::unique_ptr<vst3host::TVst3HostHandler> FHandler;
  std::unique_ptr<vst3host::TVst3HostEvents> FInEvents, FOutEvents;
  std::unique_ptr<vst3host::TVst3HostChanges> FInChanges, FOutChanges;
  vst3::IPluginFactory2* FFactory = nullptr;
  vst3::IComponent* FComponent = nullptr;
  vst3::IAudioProcessor* FProcessor = nullptr;
  vst3::IEditController* FController = nullptr;
  bool FActive = false, FProcessing = false;
  double FRate = 44100;
  std::vector<float> FAudio[2];
};

// The VST 3 bundle of this build, beside the running executable's folder.
std::string HarmoloVst3Path();
