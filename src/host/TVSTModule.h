// Our stand-in for the VST module platform: turns the host's dispatcher calls into module
// events, keeps the parameter list, the program with its chunk, the block's MIDI output buffer
// and the host's time information.
#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "klVst2Abi.h"

struct TVSTParameterProperty {
  std::string DisplayName;
  std::string ShortLabel;
  std::string Units;  // label handed to the host; empty for every parameter of ours
  float Min = 0;
  float Max = 1;
  float StepFloat = 1;
  float SmallStepFloat = 0.5f;
  float LargeStepFloat = 1;
  int32_t LargeStepInteger = 1;
  float CurveFactor = 1;
  int32_t MinInteger = 0;
  int32_t MaxInteger = 1;
  bool CanBeAutomated = true;
  // Runs whenever the parameter is set; Value is in the parameter's units.
  std::function<void(int Index, float& Value)> OnParameterChange;
  // Writes the host's display text (8-bit); empty handler shows the value as a number.
  std::function<void(int Index, std::string& Text)> OnCustomParameterDisplay;
};

struct TVSTProgram {
  std::string DisplayName;
  std::vector<uint8_t> Chunk;  // the program's chunk memory: last stored or restored bytes
};

// What the editor side offers to the module. Implemented by the editor window; absent while the
// editor is closed.
class IModuleEditor {
public:
  virtual ~IModuleEditor() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Idle() = 0;  // [ui] the editor's idle work
};

class TVSTModule {
public:
  static constexpr int kMaxMidiOut = 1024;

  explicit TVSTModule(TVstHostCallback Host);
  virtual ~TVSTModule();
  TVSTModule(const TVSTModule&) = delete;
  TVSTModule& operator=(const TVSTModule&) = delete;

  // ---- design-time settings, filled by the module's constructor -------------------------
  std::string EffectName;
  std::string ProductName;
  std::string VendorName;
  int32_t UniqueID = 0;
  int32_t VersionMajor = 1, VersionMinor = 0, VersionRelease = 0;
  int32_t PlugCategory = 0;
  int32_t Flags = 0;
  int32_t NumInputs = 0;
  int32_t NumOutputs = 2;
  float IORatio = 1;
  std::vector<std::string> CanDos;  // answered "yes"; everything else "don't know"
  std::vector<TVSTParameterProperty> ParameterProperties;
  std::vector<TVSTProgram> Programs;
  // The editor window's designed size, known before it opens; 0 x 0 when the module has none
  // (then the host is told there is no editor).
  int EditorWidth = 0, EditorHeight = 0;

  // Fills the effect record from the settings above; called once before the host sees it.
  void Prepare(float InitialSampleRate = 44100);
  TVstEffect* Effect() { return &FEffect; }
  static TVSTModule* FromEffect(TVstEffect* E) { return static_cast<TVSTModule*>(E->object); }

  // [ui] Runs VSTModuleCreate inside the entry point. The host has no effect record until the
  // entry returns, so parameters set meanwhile are not reported to it.
  void Create();
  bool Creating() const { return FCreating; }

  // ---- module events ---------------------------------------------------------------
  virtual void VSTModuleCreate() {}   // [ui] at creation, inside the entry point
  virtual void VSTModuleDestroy() {}  // [ui] at effClose, before the object is freed
  virtual void VSTModuleProcessMidi(const TVstMidiEvent& Event) { (void)Event; }  // [audio]
  // Inputs and Outputs may be null (no channels, or the accumulating process, which adds nothing).
  virtual void VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                           uint32_t SampleFrames);  // [audio] default: silence
  virtual void VSTModuleEditIdle() {}  // [ui] only while EditorNeedsUpdate is set
  // [ui] Hosts send their vendor calls (a mouse-wheel notice among them) from their window's events.
  virtual intptr_t VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt);
  virtual void VSTModuleEditGetSize(int& Width, int& Height);  // [ui]
  virtual float VSTModuleGetChunkParameter(int Index);       // [any]
  virtual void ProgramStoreChunk(int ProgramIndex) { (void)ProgramIndex; }  // [any] fill Programs[i].Chunk
  virtual void ProgramLoadChunk(int ProgramIndex) { (void)ProgramIndex; }   // [any] read Programs[i].Chunk
  // [ui] Opens the editor as a child of the host's window (HWND, or X11 Window id); an editor
  // still open goes first.
  virtual bool EditOpen(void* ParentWindow) { (void)ParentWindow; return false; }
  virtual void EditClose() {}  // [ui] closes the editor if one is open; harmless twice
  // Runs on [audio] around every effProcessEvents and processReplacing call.
  virtual void AudioCallEnter() {}
  virtual void AudioCallLeave() {}

  // ---- services --------------------------------------------------------------------
  float SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }
  int32_t BlockSize() const { return FBlockSize; }
  int32_t CurrentProgram() const { return FCurrentProgram; }
  // [any] The open editor, or none; set on [ui] only.
  IModuleEditor* EditorForm() const { return FEditor.load(std::memory_order_acquire); }
  void SetEditorForm(IModuleEditor* Editor) { FEditor.store(Editor, std::memory_order_release); }

  std::atomic<bool> EditorNeedsUpdate{false};

  // [any] The host's callback; 0 when there is no host.
  intptr_t CallHost(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0);
  // [audio] audioMasterGetTime, asked once per block (its events and its processing call);
  // null when the host gives none.
  const TVstTimeInfo* GetTimeInfo(int32_t Filter);
  // [ui] The host's product text, asked once; "Unknown" when it gives none.
  const std::string& HostProduct();

  // [any] Sets a parameter in its units: runs its change handler and sets EditorNeedsUpdate.
  void SetParameter(int Index, float Value);
  // [any] The same, then tells the host (audioMasterAutomate with the normalised value), except
  // while the module is being created.
  void SetParameterAutomated(int Index, float Value);
  // [any] By exact display name; raises "Unknown parameter name: <name>".
  void SetParameterByName(const std::string& Name, float Value);
  // -1 when none. A module that keeps its own value table looks names up there.
  virtual int ParameterIndexOf(const std::string& Name) const;
  float NormalisedOf(int Index, float Value) const;     // Min..Max -> 0..1

  // [audio] Appends to the block's MIDI output; a full buffer overwrites its last record.
  // Inline: the note forms run once per note sent on [audio].
  void MidiOut(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Offset) {
    TMidiOutRun(*this).Add(Status, Data1, Data2, Offset);
  }
  void MidiNoteOn(int32_t Channel, int32_t Note, int32_t Velocity, int32_t Offset) {
    MidiOut(StatusOf(0x90, Channel), DataOf(Note), DataOf(Velocity), Offset);
  }
  void MidiNoteOff(int32_t Channel, int32_t Note, int32_t Velocity, int32_t Offset) {
    MidiOut(StatusOf(0x80, Channel), DataOf(Note), DataOf(Velocity), Offset);
  }
  // [audio] The same for a loop that sends many notes: the next record lives in the run (a
  // register) and the count goes back to the module when the run ends, so the byte-wide record
  // writes cannot make the compiler reload it for every note.
  class TMidiOutRun {
  public:
    explicit TMidiOutRun(TVSTModule& Module)
        : FModule(Module), FNext(Module.FMidiOut + Module.FMidiOutCount), FLast(Module.FMidiOut + kMaxMidiOut - 1) {}
    ~TMidiOutRun() { FModule.FMidiOutCount = static_cast<int>(FNext - FModule.FMidiOut); }
    TMidiOutRun(const TMidiOutRun&) = delete;
    TMidiOutRun& operator=(const TMidiOutRun&) = delete;
    void Add(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Offset) {
      TVstMidiEvent* Slot = FNext <= FLast ? FNext++ : FLast;
      WriteMidiRecord(*Slot, Status, Data1, Data2, Offset);
    }
    // A channel message of Kind (0x80, 0x90, ...). Without FullCheck the caller has made sure of
    // the room, so the record goes straight to the next slot.
    template <bool FullCheck>
    void Add(uint8_t Kind, int32_t Channel, int32_t Data1, int32_t Data2, int32_t Offset) {
      if constexpr (FullCheck)
        Add(StatusOf(Kind, Channel), DataOf(Data1), DataOf(Data2), Offset);
      else
        WriteMidiRecord(*FNext++, StatusOf(Kind, Channel), DataOf(Data1), DataOf(Data2), Offset);
    }

  private:
    TVSTModule& FModule;
    TVstMidiEvent* FNext;  // the next record to write
    TVstMidiEvent* const FLast;
  };
  // [audio] The other channel messages, appended like MidiOut.
  void MidiCC(int32_t Channel, int32_t Number, int32_t Value, int32_t Offset);
  void MidiPolyAftertouch(int32_t Channel, int32_t Note, int32_t Pressure, int32_t Offset);
  void MidiProgramChange(int32_t Channel, int32_t Program, int32_t Offset);
  void MidiChannelAftertouch(int32_t Channel, int32_t Pressure, int32_t Offset);
  void MidiPitchBend(int32_t Channel, int32_t Low7, int32_t High7, int32_t Offset);
  // [audio] The block's output so far.
  int MidiOutCount() const { return FMidiOutCount; }
  const TVstMidiEvent& MidiOutEvent(int Index) const { return FMidiOut[Index]; }

  // The dispatcher and the other host-facing functions, as the host calls them.
  // [any] effProcessEvents on [audio], editor opcodes on [ui]. effClose frees the module.
  intptr_t Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  void ProcessReplacing(float** Inputs, float** Outputs, int32_t SampleFrames);  // [audio]
  // [audio] The deprecated accumulating form: runs the block, adds silence to the outputs.
  void Process(float** Inputs, float** Outputs, int32_t SampleFrames);
  void HostSetParameter(int32_t Index, float Normalised);  // [any]
  float HostGetParameter(int32_t Index);                   // [any]
  bool IsParameterIndex(int Index) const { return Index >= 0 && Index < FNumParams; }

protected:
  TVstHostCallback FHost;

private:
  static constexpr int32_t kMidiEventByteSize = 24;
  static uint8_t StatusOf(uint8_t Kind, int32_t Channel) { return static_cast<uint8_t>(Kind | (Channel & 0x0F)); }
  static uint8_t DataOf(int32_t V) { return static_cast<uint8_t>(V & 0x7F); }
  // Every field is written, so a record needs no clearing first: four words, in the record's
  // little-endian layout (type, byteSize | deltaFrames, flags | noteLength, noteOffset |
  // midiData, detune, noteOffVelocity, reserved).
  static void WriteMidiRecord(TVstMidiEvent& E, uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Offset) {
    static_assert(sizeof(TVstMidiEvent) == 32 && offsetof(TVstMidiEvent, midiData) == 24);
    static_assert(std::endian::native == std::endian::little);
    const uint64_t Words[4] = {
        uint64_t{static_cast<uint32_t>(vst::kVstMidiType)} | uint64_t{kMidiEventByteSize} << 32,
        uint64_t{static_cast<uint32_t>(Offset)},
        0,
        uint64_t{Status} | uint64_t{Data1} << 8 | uint64_t{Data2} << 16,
    };
    auto* Bytes = reinterpret_cast<unsigned char*>(&E);
    for (int i = 0; i < 4; ++i) std::memcpy(Bytes + 8 * i, &Words[i], 8);
  }
  intptr_t ParameterText(int32_t Opcode, int32_t Index, char* Text);
  intptr_t ParameterPropertiesOf(int32_t Index, TVstParameterProperties* Out);
  intptr_t ProgramName(int32_t Opcode, int32_t Index, char* Text);
  intptr_t GetChunk(bool Program, void** Data);
  intptr_t SetChunk(bool Program, const uint8_t* Data, intptr_t Size);
  intptr_t ProcessEvents(const TVstEvents* Events);
  intptr_t EditGetRect(TVstRect** Rect);
  intptr_t EditIdle();
  void RunBlock(float** Inputs, float** Outputs, int32_t SampleFrames);
  void HandMidiOutToHost();
  void Close();

  TVstEffect FEffect{};
  int FNumParams = 0;
  std::unique_ptr<std::atomic<float>[]> FParameter;  // values in units, kept for modules that keep none
  std::atomic<float> FSampleRate{44100};
  int32_t FBlockSize = 1024;
  int32_t FCurrentProgram = 0;
  std::atomic<IModuleEditor*> FEditor{nullptr};
  bool FHostProductAsked = false;
  bool FInEditIdle = false;  // [ui] an idle call made from inside one does nothing
  bool FCreating = false;  // inside Create: the host does not have the effect record yet
  // The host's time information asked during the current processing call, reused within it.
  const TVstTimeInfo* FBlockTimeInfo = nullptr;  // [audio] the host's answer for the current block
  bool FBlockTimeAsked = false;
  bool FInAudioCall = false;
  friend class TAudioCall;
  std::string FHostProduct;
  std::vector<uint8_t> FChunkOut;  // bytes handed out by effGetChunk, valid until the next call
  // Host chunk calls may come on either thread: one at a time touches the programs' chunks.
  std::recursive_mutex FChunkLock;
  TVstRect FEditRect{};
  TVstMidiEvent FMidiOut[kMaxMidiOut];
  int FMidiOutCount = 0;
  struct {
    int32_t numEvents;
    intptr_t reserved;
    TVstEvent* events[kMaxMidiOut];
  } FMidiOutList{};
};
