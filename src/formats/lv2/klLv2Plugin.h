// The plug-in as an LV2 instance: ports, atoms and state translated onto the engine, the engine's
// notices onto the ports and the editor.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "klEngine.h"
#include "klOrderedMidiOut.h"

namespace lv2ports {
// The bundle's description (Harmolo.ttl) lists the ports in this order.
constexpr uint32_t kEvents = 0;      // atom sequence in: MIDI and the host's transport
constexpr uint32_t kMidiOut = 1;     // atom sequence out: MIDI
constexpr uint32_t kAudioLeft = 2;   // silence, as in every build
constexpr uint32_t kAudioRight = 3;
constexpr uint32_t kFirstParameter = 4;  // one control input per parameter, in the module's order
constexpr uint32_t kParameters = 34;
constexpr uint32_t kCount = kFirstParameter + kParameters;
}  // namespace lv2ports

#define HARMOLO_LV2_URI "http://kelvane.com/plugins/harmolo"
#define HARMOLO_LV2_UI_URI HARMOLO_LV2_URI "#ui"
#define HARMOLO_LV2_STATE_KEY HARMOLO_LV2_URI "#state"

// What an editor attached to the instance hears of the module's own parameter changes.
class ILv2ParameterListener {
public:
  virtual ~ILv2ParameterListener() = default;
  virtual void ParameterTouched(uint32_t Index, bool Touching) = 0;  // [ui]
  virtual void ParameterAutomated(uint32_t Index, float Value) = 0;  // [ui] in the parameter's units
  // [ui] The editor asks for a new size in pixels (a zoom chosen in it); false when it cannot have it.
  virtual bool EditorSizeRequested(int Width, int Height) { (void)Width, (void)Height; return false; }
};

class TLv2Harmolo final : public IEngineHost {
public:
  // [ui] Throws when the host lacks the URID map or the engine cannot be made.
  TLv2Harmolo(double SampleRate, const LV2_Feature* const* Features, TEngineFactory Factory);
  ~TLv2Harmolo();
  TLv2Harmolo(const TLv2Harmolo&) = delete;
  TLv2Harmolo& operator=(const TLv2Harmolo&) = delete;

  void ConnectPort(uint32_t Port, void* Data);  // [audio]
  void Activate();                              // [ui]
  void Deactivate();                            // [ui]
  void Run(uint32_t Frames);                    // [audio] allocates nothing, takes no lock

  // [ui] The state is the engine's program state, byte for byte.
  LV2_State_Status Save(LV2_State_Store_Function Store, LV2_State_Handle Handle);
  LV2_State_Status Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle);

  // [ui] For an editor on the same instance (instance access).
  IEngine& Engine() { return *FEngine; }
  void SetParameterListener(ILv2ParameterListener* Listener) { FListener.store(Listener); }
  float ParameterValue(uint32_t Index);  // [any] in the parameter's units

  // ---- the engine's notices --------------------------------------------------------------
  void ParameterChanged(int Index, float Value) override;  // [any] to the editor's port write
  void ParameterGesture(int Index, bool Begin) override;   // [ui] the editor's touch
  // [any] state:StateChanged on the output port, written by the next block.
  void StateChanged() override { FStateChangedDue.store(true, std::memory_order_release); }
  bool RequestEditorSize(int Width, int Height) override;  // [ui] through the editor's ui:resize
  std::string HostProduct() override { return {}; }        // [ui] LV2 hosts do not say

private:
  ILv2ParameterListener* EditorListener();
  void TakeControlPorts();
  [[gnu::noinline]] void TakeMovedPorts();
  [[gnu::noinline]] void FindControlBlock();
  void KeepWhatDefaultsWouldUndo();
  [[gnu::noinline]] void TakeControlPort(uint32_t Index, uint32_t Bits);
  void SetTaken(uint32_t Index, float Value);
  [[gnu::noinline]] void ReadEvents(uint32_t Frames);
  [[gnu::noinline]] void ReadEventsFrom(const uint8_t* From, int Count, uint32_t Frames);
  static bool EventFits(const LV2_Atom_Event* Event, size_t Room);
  static size_t EventBytes(const LV2_Atom_Event* Event, size_t Room);
  static bool ReadMidi(const LV2_Atom_Event* Event, size_t Room, uint64_t LastFrame, TEngineMidi& M);
  [[gnu::noinline]] static uint32_t UnpaddedBytes(const uint8_t* Body, uint32_t Size);
  [[gnu::noinline]] void ReadPosition(const LV2_Atom_Event* Event);
  [[gnu::noinline]] void ReadPositionsFrom(const uint8_t* Next, const uint8_t* End);
  bool ReadTransport(const LV2_Atom_Object* Position);
  bool NumberOf(const LV2_Atom* Value, double& Out) const;
  void FlushMidiIn(int Count);
  void BeginMidiOut(uint32_t Frames);
  [[gnu::noinline]] void WriteMidiOut(uint32_t Frames);
  [[gnu::noinline]] void WriteStateChanged();
  void ForgetPortChanges();

  struct TUrids {
    LV2_URID AtomSequence, AtomChunk, AtomObject, AtomBlank, AtomFloat, AtomDouble, AtomInt, AtomLong;
    LV2_URID MidiEvent, TimePosition, TimeSpeed, TimeFrame, TimeTempo, StateKey, StateChanged;
  } FUrid{};
  // A MIDI record's atom header (its size, then its type) by the status's high half.
  std::array<uint64_t, 16> FMidiHeads{};

  IEngine* FEngine = nullptr;
  TEngineMidiOut* FOutput = nullptr;  // the engine's output, taken once
  std::atomic<ILv2ParameterListener*> FListener{nullptr};
  std::atomic<const void*> FRunThread{nullptr};  // the thread inside Run (its thread pointer), if any

  std::array<const float*, lv2ports::kParameters> FControl{};     // never null: see FUnconnected
  alignas(16) std::array<uint32_t, lv2ports::kParameters> FTakenBits{};  // the port values the module last took
  std::array<float, lv2ports::kParameters> FUnconnected{};       // stands in for a port the host has not connected
  // Most hosts keep the control ports in one array in port order: then one compare of the whole
  // block finds whether any moved. Worked out again after the host connects a control port.
  const float* FControlBlock = nullptr;
  bool FControlLayoutKnown = false;
  bool FFirstBlock = true;  // until the first block has looked at the ports
  bool FWideCompare = false;  // the processor compares 32 bytes at once (AVX2)
  const LV2_Atom_Sequence* FEvents = nullptr;
  LV2_Atom_Sequence* FMidiOut = nullptr;
  uint8_t* FMidiOutBytes = nullptr;  // the same buffer, as the bytes records are written into
  float* FAudio[2] = {nullptr, nullptr};

  // The host's transport as its time:Position objects last told it; the frame moves on by itself
  // while rolling, as hosts send a position only when something changes.
  bool FRolling = false;
  TEngineTransport FTransport{};
  uint32_t FOutCapacity = 0;  // the room the host gave the output sequence's body this block
  uint32_t FBlockFrames = 0;

  // This block's MIDI for the engine, handed over in batches.
  static constexpr int kBatch = 1024;
  TEngineMidi FMidiIn[kBatch]{};
  TOrderedMidiOut FOrdered;  // the engine's output in time order, with what waits for a later block
  std::atomic<bool> FStateChangedDue{false};  // the host is still to hear that the state changed
};
