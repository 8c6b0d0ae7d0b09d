// The plug-in as a VST 2.x effect: the effect record and its dispatcher, translating the host's
// calls onto the engine and the engine's notices onto the host's callback.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "klEngine.h"
#include "klVst2Abi.h"

class TVst2Effect final : public IEngineHost {
public:
  // [ui] Makes an engine through Factory and returns its effect record; null when anything fails
  // (nothing is left behind). The record is freed by effClose.
  static TVstEffect* Create(TVstHostCallback Host, TEngineFactory Factory);
  // [any] The engine behind a record this format made.
  static IEngine* EngineOf(TVstEffect* Effect);

  // A record over an engine made and owned elsewhere (the plug-in's own tests): Attach it once the
  // engine is created with this object as its host. effClose then ends neither.
  explicit TVst2Effect(TVstHostCallback Host);
  void Attach(IEngine* Engine);
  TVstEffect* Effect() { return &FEffect; }

  // ---- the host's calls, as the record's functions make them ------------------------------
  // [any] by opcode; effProcessEvents goes to ProcessEvents, which the record's dispatcher
  // function calls itself, past this one's work.
  [[gnu::noinline]] intptr_t Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  intptr_t ProcessEvents(const TVstEvents* Events);  // [audio] effProcessEvents
  void ProcessReplacing(float** Outputs, int32_t SampleFrames);  // [audio]
  // [audio] The same, inline in the record's two block functions: one call from the host in.
  [[gnu::always_inline]] inline void RunBlock(float** Outputs, int32_t SampleFrames);
  void SetParameter(int32_t Index, float Normalised);            // [any]
  float GetParameter(int32_t Index);                             // [any]

  // ---- the engine's notices -------------------------------------------------------------
  void ParameterChanged(int Index, float Value) override;     // audioMasterAutomate
  void ParameterGesture(int Index, bool Begin) override;      // audioMasterBeginEdit / EndEdit
  // audioMasterUpdateDisplay (Ardour marks the session and preset modified on it); from inside
  // a block it waits for the host's next call outside one.
  void StateChanged() override;
  bool RequestEditorSize(int Width, int Height) override;     // audioMasterSizeWindow
  std::string HostProduct() override;                         // audioMasterGetProductString

private:
  void Describe();
  intptr_t CallHost(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0);
  float NormalisedOf(int Index, float Value) const;
  // [audio] The host's transport, asked once per block: its events and its processing call share it.
  [[gnu::always_inline]] inline const TEngineTransport& BlockTransport(int32_t Filter);
  void HandMidiOutToHost();                          // [audio]
  intptr_t ParameterText(int32_t Opcode, int32_t Index, char* Text);
  intptr_t ParameterPropertiesOf(int32_t Index, TVstParameterProperties* Out);
  intptr_t ProgramName(int32_t Opcode, int32_t Index, char* Text);
  intptr_t GetChunk(bool Program, void** Data);
  intptr_t SetChunk(bool Program, const uint8_t* Data, intptr_t Size);
  intptr_t EditGetRect(TVstRect** Rect);
  void Close();

  static constexpr int kMaxMidiOut = IEngine::kMaxMidiOut;
  static constexpr int kMidiInBatch = 256;

  TVstEffect FEffect{};
  TVstHostCallback FHost;
  IEngine* FEngine = nullptr;
  TEngineMidiOut* FOutput = nullptr;  // the engine's output, taken once
  bool FOwned = false;  // made by Create: effClose ends the engine and frees the record
  TEngineIdentity FIdentity;
  const TVstTimeInfo* FTimeInfo = nullptr;  // [audio] the host's answer for this block
  TEngineTransport FTransport;               // [audio] read from it
  bool FTransportAsked = false;              // [audio]
  int FHostIsArdour = -1;                    // [ui] -1 until asked
  std::atomic<bool> FInAudioCall{false};     // a block's call is running
  std::atomic<bool> FStateChangedDue{false};  // told inside a block, not yet to the host
  std::vector<uint8_t> FChunkOut;  // bytes handed out by effGetChunk, valid until the next call
  TVstRect FEditRect{};
  TEngineMidi FMidiIn[kMidiInBatch];  // [audio] the host's events, a batch at a time
  TVstMidiEvent FMidiOut[kMaxMidiOut];
  struct {
    int32_t numEvents;
    intptr_t reserved;
    TVstEvent* events[kMaxMidiOut];
  } FMidiOutList{};
};
