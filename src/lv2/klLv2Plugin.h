// The plug-in as an LV2 instance: a thin host of its own around one plug-in module, translating
// ports, atoms and state onto the module's effect record.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "klVst2Abi.h"

class TVSTModule;

namespace lv2ports {
// The bundle's description (Harmolo.ttl) lists the ports in this order.
constexpr uint32_t kEvents = 0;      // atom sequence in: MIDI and the host's transport
constexpr uint32_t kMidiOut = 1;     // atom sequence out: MIDI
constexpr uint32_t kAudioLeft = 2;   // silence, as in every build
constexpr uint32_t kAudioRight = 3;
constexpr uint32_t kFirstParameter = 4;  // one control input per parameter, in the module's order
constexpr uint32_t kParameters = 31;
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

class TLv2Harmolo {
public:
  // [ui] Throws when the host lacks the URID map or the module cannot be made.
  TLv2Harmolo(double SampleRate, const LV2_Feature* const* Features);
  ~TLv2Harmolo();
  TLv2Harmolo(const TLv2Harmolo&) = delete;
  TLv2Harmolo& operator=(const TLv2Harmolo&) = delete;

  void ConnectPort(uint32_t Port, void* Data);  // [audio]
  void Activate();                              // [ui]
  void Deactivate();                            // [ui]
  void Run(uint32_t Frames);                    // [audio] allocates nothing, takes no lock

  // [ui] The state is the module's program chunk, byte for byte.
  LV2_State_Status Save(LV2_State_Store_Function Store, LV2_State_Handle Handle);
  LV2_State_Status Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle);

  // [ui] For an editor on the same instance (instance access).
  TVSTModule& Module() { return *FModule; }
  void SetParameterListener(ILv2ParameterListener* Listener) { FListener.store(Listener); }
  float ParameterValue(uint32_t Index);  // [any] in the parameter's units

private:
  static intptr_t KLVST_CALL HostCallback(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value,
                                          void* Ptr, float Opt);
  [[gnu::noipa]] static intptr_t AnswerCreating(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  [[gnu::noinline]] intptr_t Answer(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  ILv2ParameterListener* EditorListener();
  void TakeControlPorts();
  [[gnu::noinline]] void TakeMovedPorts();
  [[gnu::noinline]] void FindControlBlock();
  [[gnu::noinline]] void TakeControlPort(uint32_t Index, uint32_t Bits);
  void SetTaken(uint32_t Index, float Value);
  [[gnu::noinline]] void ReadEvents(uint32_t Frames);
  [[gnu::noinline]] void ReadEventsFrom(const uint8_t* From, int Count, uint32_t Frames);
  static bool ReadMidi(const LV2_Atom_Event* Event, uint64_t LastFrame, TVstMidiEvent& M);
  [[gnu::noinline]] void ReadPosition(const LV2_Atom_Event* Event);
  [[gnu::noinline]] void ReadPositionsAfter(const LV2_Atom_Event* Event);
  void ReadTransport(const LV2_Atom_Object* Position);
  void FlushMidiIn(int Count);
  struct TPending {
    int32_t Offset;
    uint8_t Status, Data1, Data2;
  };
  void BeginMidiOut(uint32_t Frames);
  [[gnu::noinline]] intptr_t ReceiveMidiOut(const TVstEvents* Events);
  [[gnu::noinline]] intptr_t ReceiveCarefully(const TVstEvents* Events, int32_t From);
  [[gnu::noinline]] void TakeBackMidiOut();
  void EndMidiOut();
  [[gnu::noinline]] void WriteOutput();
  bool WriteMidiOut(const TPending& P);
  void ForgetPortChanges();

  struct TUrids {
    LV2_URID AtomSequence, AtomChunk, AtomObject, AtomBlank, AtomFloat, AtomDouble, AtomInt, AtomLong;
    LV2_URID MidiEvent, TimePosition, TimeSpeed, TimeFrame, StateKey;
  } FUrid{};
  // A MIDI record's atom header (its size, then its type) by the status's high half.
  std::array<uint64_t, 16> FMidiHeads{};

  TVSTModule* FModule = nullptr;
  TVstEffect* FEffect = nullptr;
  std::atomic<ILv2ParameterListener*> FListener{nullptr};
  std::atomic<const void*> FRunThread{nullptr};  // the thread inside Run (its thread pointer), if any

  std::array<const float*, lv2ports::kParameters> FControl{};     // never null: see FUnconnected
  alignas(16) std::array<uint32_t, lv2ports::kParameters> FTakenBits{};  // the port values the module last took
  std::array<float, lv2ports::kParameters> FUnconnected{};       // stands in for a port the host has not connected
  // Most hosts keep the control ports in one array in port order: then one compare of the whole
  // block finds whether any moved. Worked out again after the host connects a control port.
  const float* FControlBlock = nullptr;
  bool FControlLayoutKnown = false;
  bool FWideCompare = false;  // the processor compares 32 bytes at once (AVX2)
  const LV2_Atom_Sequence* FEvents = nullptr;
  LV2_Atom_Sequence* FMidiOut = nullptr;
  uint8_t* FMidiOutBytes = nullptr;  // the same buffer, as the bytes records are written into
  float* FAudio[2] = {nullptr, nullptr};

  // The host's transport as its time:Position objects last told it, kept where the module reads it;
  // the frame moves on by itself while rolling, as hosts send a position only when something changes.
  bool FRolling = false;
  TVstTimeInfo FTimeInfo{};

  // The module's output of this block; a record due at the next block's first frame (the module
  // may give offset n) waits for it in FCarried. The block's scalars come before the arrays, so
  // that a block touches few cache lines.
  uint32_t FOutCapacity = 0;
  uint32_t FBlockFrames = 0;
  uint32_t FOutLastOffset = 0;
  int FOutCount = 0;
  bool FOutInOrder = true;   // all so far went straight out; else they wait in FOut
  int FOutReceived = 0;      // the careful way: the module's records this block (with those carried in)
  int FCarriedCount = 0;

  // This block's MIDI for the module, handed over in batches of the module's output room.
  static constexpr int kBatch = 1024;
  struct {
    int32_t numEvents;
    intptr_t reserved;
    TVstEvent* events[kBatch];
  } FMidiInList{};
  TVstMidiEvent FMidiIn[kBatch]{};

  TPending FOut[kBatch * 2]{};
  TPending FCarried[kBatch]{};
};
