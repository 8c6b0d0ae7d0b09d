// The plug-in as a CLAP instance: the host's calls (life cycle, blocks, parameters, state, editor)
// translated onto the engine, and the engine's notices onto the host's extensions.
#pragma once
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

#include "klClapAbi.h"
#include "klEngine.h"
#include "klMailbox.h"
#include "klOrderedMidiOut.h"

class TClapEditor;

// Tells threads apart: where it can, in one instruction (the thread's TLS base).
#if defined(_WIN32)
inline const void* ClapThisThread() {
  static thread_local const char Mark = 0;
  return &Mark;
}
#else
inline const void* ClapThisThread() { return __builtin_thread_pointer(); }
#endif

// The instance's one input and one output note port take and give these dialects; the output
// goes out as MIDI unless the host takes CLAP notes only (see MidiOutAsNotes).
constexpr uint32_t kClapNoteDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;

class TClapHarmolo final : public IEngineHost {
public:
  // [ui] A new instance over an engine made by Factory at init; null when it cannot be made.
  // RegisterEditor (may be null) makes the library's editor known before the engine is made.
  static const TClapPlugin* Create(const TClapHost* Host, const TClapPluginDescriptor* Descriptor,
                                   TEngineFactory Factory, void (*RegisterEditor)());
  static TClapHarmolo* Of(const TClapPlugin* Plugin) { return static_cast<TClapHarmolo*>(Plugin->plugin_data); }
  ~TClapHarmolo() override;

  // ---- the instance ([ui] unless tagged) -------------------------------------------------
  bool Init();
  bool Activate(double SampleRate, uint32_t MaxFrames);
  void Deactivate();
  bool StartProcessing();  // [audio]
  void StopProcessing();   // [audio] what sounds is released at the first block after
  void Reset();            // [audio]
  int32_t Process(const TClapProcess& Process);  // [audio] allocates nothing, takes no lock
  const void* Extension(const char* Id);         // [any]
  void OnMainThread();

  // ---- clap.params -----------------------------------------------------------------------
  uint32_t ParamCount();
  bool ParamInfo(uint32_t Index, TClapParamInfo& Info);
  bool ParamValue(uint32_t Id, double& Value);
  bool ValueToText(uint32_t Id, double Value, char* Text, uint32_t Capacity);
  bool TextToValue(uint32_t Id, const char* Text, double& Value);
  // [audio] while active, else [ui]: the host's values in, the plug-in's own changes out.
  void Flush(const TClapInputEvents* In, const TClapOutputEvents* Out);

  // ---- clap.state: the engine's program state, byte for byte ------------------------------
  bool SaveState(const TClapOStream& Stream);
  bool LoadState(const TClapIStream& Stream);

  // ---- clap.gui (klClapGui.cpp) ------------------------------------------------------------
  IEngine& Engine() { return *FEngine; }
  const TClapHost* Host() const { return FHost; }
  TClapEditor* Editor() { return FEditor.get(); }
  std::unique_ptr<TClapEditor>& EditorSlot() { return FEditor; }

  // ---- the engine's notices --------------------------------------------------------------
  void ParameterChanged(int Index, float Value) override;  // [any] a parameter event out
  void ParameterGesture(int Index, bool Begin) override;   // [ui] gesture begin / end out
  void StateChanged() override;                            // [any] clap.state mark_dirty
  bool RequestEditorSize(int Width, int Height) override;  // [ui] clap.gui request_resize
  std::string HostProduct() override;                      // [ui] the host's name

private:
  TClapHarmolo(const TClapHost* Host, const TClapPluginDescriptor* Descriptor, TEngineFactory Factory,
               void (*RegisterEditor)());

  // What the plug-in tells the host through its parameter events, queued until the next block or flush.
  struct TParamOut {
    enum : uint8_t { Change, Begin, End } Kind;
    uint16_t Index;
    float Value;
  };
  void QueueParamOut(const TParamOut& Out);
  void SendParamsOut(const TClapOutputEvents* Out);
  bool PushParamEvent(const TClapOutputEvents* Out, uint8_t Kind, uint32_t Index, double Value, uint32_t Flags);
  void ApplyParamEvent(const TClapEventHeader* Event);

  // One block (klClapProcess.cpp).
  void ReadTransport(const TClapEventTransport& T, uint32_t Frame);
  void ReadEvents(const TClapInputEvents& In, uint32_t Frames);
  bool ReadNote(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi& M) const;
  static bool ReadMidi(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi& M);
  static int ReadChoke(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi* M);
  void FlushMidiIn(int Count);
  void WriteMidiOut(const TClapOutputEvents* Out, uint32_t Frames);
  bool PushMidi(const TClapOutputEvents* Out, const TEngineMidi& M);

  bool OnAudioThread() const;
  template <class T>
  const T* HostExtension(const char* Id) const {
    return FHost && FHost->get_extension ? static_cast<const T*>(FHost->get_extension(FHost, Id)) : nullptr;
  }

  TClapPlugin FPlugin{};
  const TClapHost* FHost;
  TEngineFactory FFactory;
  void (*FRegisterEditor)();
  IEngine* FEngine = nullptr;
  TEngineMidiOut* FOutput = nullptr;  // the engine's output, taken once
  int FParamCount = 0;
  const TClapHostParams* FHostParams = nullptr;
  const TClapHostState* FHostState = nullptr;
  bool FMidiOutAsNotes = false;  // the host takes CLAP notes, not MIDI
  std::unique_ptr<TClapEditor> FEditor;

  std::atomic<const void*> FAudioThread{nullptr};  // the thread inside a block or flush, if any
  std::atomic<bool> FLoading{false};               // inside the host's state load
  std::atomic<bool> FDirtyDue{false};              // mark_dirty waits for the main thread
  TMailbox<TParamOut, 1024> FParamsOut;            // [ui] -> the next block or flush
  // [audio] Values the engine changed inside this block (bound controllers): sent at its end.
  std::bitset<64> FAudioChanged;
  float FAudioValues[64] = {};

  double FSampleRate = 44100;
  TEngineTransport FTransport{};
  static constexpr int kBatch = 256;
  TEngineMidi FMidiIn[kBatch]{};
  TOrderedMidiOut FOrdered;  // the engine's output in time order, with what waits for a later block
};
