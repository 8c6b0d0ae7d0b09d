// Our stand-in for the VST module platform: the engine the formats drive (klEngine.h), turning
// their calls into module events; keeps the parameter list, the program with its chunk, the
// block's MIDI output buffer and the block's transport. It knows no plug-in format.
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

#include "klEngine.h"
#include "klSilence.h"

// The module's design-time categories and flags, as the module platform names them; a format
// hands them to its hosts as they are.
namespace vstmodule {
constexpr int32_t FourCC(char a, char b, char c, char d) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d));
}
constexpr int32_t vpcSynth = 2;
constexpr int32_t effFlagsHasEditor = 1;
constexpr int32_t effFlagsCanReplacing = 16;
constexpr int32_t effFlagsProgramChunks = 32;
constexpr int32_t effFlagsIsSynth = 256;
constexpr int32_t effFlagsCanDoubleReplacing = 4096;
}  // namespace vstmodule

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
  // The same text for any value in units; empty handler shows the value as a number.
  std::function<std::string(float Value)> OnValueDisplay;
  std::string Group;  // the group hosts may show the parameter under; empty for none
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
  virtual void* NativeWindow() const = 0;  // [ui] its own window (HWND, or X11 Window id)
};

class TVSTModule : public IEngine {
public:
  static constexpr int kMaxMidiOut = IEngine::kMaxMidiOut;

  TVSTModule();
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

  // Takes the settings above (the parameter table among them); called once before a host sees the
  // module.
  void Prepare(float InitialSampleRate = 44100);
  // [ui] The host the module tells its notices; set by the format before Create.
  void SetEngineHost(IEngineHost* Host) { FHost = Host; }

  // [ui] Runs VSTModuleCreate inside the entry point. The host does not know the instance until
  // the entry returns, so parameters set meanwhile are not reported to it.
  void Create();
  bool Creating() const { return FCreating; }

  // ---- module events ---------------------------------------------------------------
  virtual void VSTModuleCreate() {}   // [ui] at creation, inside the entry point
  virtual void VSTModuleDestroy() {}  // [ui] at effClose, before the object is freed
  virtual void VSTModuleProcessMidi(const TEngineMidi& Event) { (void)Event; }  // [audio]
  // Inputs and Outputs may be null (no channels, or the accumulating process, which adds nothing).
  virtual void VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                           uint32_t SampleFrames);  // [audio] default: silence
  virtual void VSTModuleEditIdle() {}  // [ui] only while EditorNeedsUpdate is set
  // [ui] Hosts send their vendor calls (a mouse-wheel notice among them) from their window's events.
  virtual intptr_t VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt);
  virtual void VSTModuleEditGetSize(int& Width, int& Height);  // [ui]
  virtual float VSTModuleGetChunkParameter(int Index);       // [any]
  virtual void ProgramStoreChunk(int ProgramIndex) { (void)ProgramIndex; }  // [any] fill Programs[i].Chunk
  // [any] Reads Programs[i].Chunk; false when it could not be read.
  virtual bool ProgramLoadChunk(int ProgramIndex) { (void)ProgramIndex; return true; }
  // [ui] Opens the editor as a child of the host's window (HWND, or X11 Window id); an editor
  // still open goes first.
  virtual bool EditOpen(void* ParentWindow) { (void)ParentWindow; return false; }
  virtual void EditClose() {}  // [ui] closes the editor if one is open; harmless twice
  // [audio] Silence into the block's outputs (null, or null channels, are skipped).
  void WriteSilence(float* const* Outputs, uint32_t SampleFrames) {
    if (!Outputs) return;
    for (int Channel = 0; Channel < NumOutputs; ++Channel)
      if (Outputs[Channel]) ::WriteSilence(Outputs[Channel], SampleFrames, FWideSilence);
  }
  // [audio] Runs around every call that receives MIDI or runs a block.
  virtual void AudioCallEnter() {}
  virtual void AudioCallLeave() {}

  // [audio] ReceiveMidi and ProcessBlock as a final module class runs them: its module events
  // named directly, so that the compiler makes one call of the block's whole path. A module
  // overrides the two engine functions with these where every instruction of a block counts.
  template <class TModule>
  static void ReceiveMidiOf(TModule& Module, const TEngineMidi* Events, int Count, const TEngineTransport& Transport) {
    if (!Events || Count <= 0) return;
    TVSTModule& Base = Module;
    Base.FTransport = &Transport;
    Module.TModule::AudioCallEnter();
    for (int i = 0; i < Count; ++i) Module.TModule::VSTModuleProcessMidi(Events[i]);
    Base.FTransport = &kNoTransport;
    Module.TModule::AudioCallLeave();
  }
  template <class TModule>
  static void ProcessBlockOf(TModule& Module, uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) {
    TVSTModule& Base = Module;
    Base.FTransport = &Transport;
    Module.TModule::AudioCallEnter();
    Module.TModule::VSTModuleProcess32Replacing(nullptr, Audio, Frames);
    Base.FTransport = &kNoTransport;
    Module.TModule::AudioCallLeave();
  }

  // ---- the engine, as the formats drive it (klEngine.h) ----------------------------------
  TEngineIdentity Identity() const override;
  void SetSampleRate(float Rate) override { if (Rate > 0) FSampleRate.store(Rate); }
  void SetBlockSize(int32_t Frames) override { if (Frames > 0) FBlockSize.store(Frames, std::memory_order_relaxed); }
  void SetProcessing(bool On) override { (void)On; }
  void ReceiveMidi(const TEngineMidi* Events, int Count, const TEngineTransport& Transport) override;
  void ProcessBlock(uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) override;
  TEngineMidiOut& MidiOutput() override { return FOutput; }
  void ClearMidiOut() { FOutput.Count = 0; }  // [audio]
  int ParameterTableSize() const override { return FNumParams; }
  const TEngineParameter& ParameterInfo(int Index) const override { return FParameterTable[static_cast<size_t>(Index)]; }
  float ParameterValueOf(int Index) const override { return const_cast<TVSTModule*>(this)->VSTModuleGetChunkParameter(Index); }
  void SetParameterFromHost(int Index, float Value) override;
  std::string ParameterDisplay(int Index) override;
  std::string ParameterDisplayOf(int Index, float Value) override;
  bool GetState(bool Bank, std::vector<uint8_t>& Bytes) override;
  bool SetState(bool Bank, const uint8_t* Bytes, size_t Size) override;
  int32_t ProgramCount() const override { return static_cast<int32_t>(Programs.size()); }
  std::string ProgramName(int32_t Index) const override;
  void SetProgramName(int32_t Index, const std::string& Name) override;
  int32_t CurrentProgram() const override { return FCurrentProgram.load(std::memory_order_relaxed); }  // [any]
  void SetCurrentProgram(int32_t Index) override;
  bool EditorSize(int& Width, int& Height) override;
  bool OpenEditor(void* Parent, double HostScale) override;
  void IdleEditor() override;
  void CloseEditor() override { EditClose(); }
  void* EditorWindow() override {
    IModuleEditor* Editor = EditorForm();
    return Editor ? Editor->NativeWindow() : nullptr;
  }
  intptr_t VendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) override {
    return VSTModuleVendorSpecific(Index, Value, Ptr, Opt);
  }
  void Destroy() override;

  // ---- services --------------------------------------------------------------------
  float SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }  // [any]
  int32_t BlockSize() const { return FBlockSize.load(std::memory_order_relaxed); }  // [any]
  // [ui] The host's own scale for the editor given when it last opened it; 0 when none.
  double HostEditorScale() const { return FHostEditorScale; }
  // [any] The open editor, or none; set on [ui] only.
  IModuleEditor* EditorForm() const { return FEditor.load(std::memory_order_acquire); }
  void SetEditorForm(IModuleEditor* Editor) { FEditor.store(Editor, std::memory_order_release); }

  std::atomic<bool> EditorNeedsUpdate{false};

  // [any] The format's host, or none (a module without a host: Winamp, the tools).
  IEngineHost* EngineHost() const { return FHost; }
  // [audio] The transport of the call in progress (its events and its block share the host's one
  // answer); a stopped transport without time information outside such a call.
  const TEngineTransport& BlockTransport() const { return *FTransport; }
  // [ui] The host's product text, asked once; "Unknown" when it gives none.
  const std::string& HostProduct();

  // [any] Sets a parameter in its units: runs its change handler and sets EditorNeedsUpdate.
  void SetParameter(int Index, float Value);
  // [any] The same, then tells the host (ParameterChanged), except while the module is being
  // created.
  void SetParameterAutomated(int Index, float Value);
  // [any] By exact display name; raises "Unknown parameter name: <name>".
  void SetParameterByName(const std::string& Name, float Value);
  // [any] -1 when none. A module that keeps its own value table looks names up there.
  virtual int ParameterIndexOf(const std::string& Name) const;
  float NormalisedOf(int Index, float Value) const;     // [any] Min..Max -> 0..1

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
        : FModule(Module),
          FNext(Module.FOutput.Records + Module.FOutput.Count),
          FLast(Module.FOutput.Records + kMaxMidiOut - 1) {}
    ~TMidiOutRun() { FModule.FOutput.Count = static_cast<int>(FNext - FModule.FOutput.Records); }
    TMidiOutRun(const TMidiOutRun&) = delete;
    TMidiOutRun& operator=(const TMidiOutRun&) = delete;
    void Add(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Offset) {
      TEngineMidi* Slot = FNext <= FLast ? FNext++ : FLast;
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
    TEngineMidi* FNext;  // the next record to write
    TEngineMidi* const FLast;
  };
  // [audio] The other channel messages, appended like MidiOut.
  void MidiCC(int32_t Channel, int32_t Number, int32_t Value, int32_t Offset);
  void MidiPolyAftertouch(int32_t Channel, int32_t Note, int32_t Pressure, int32_t Offset);
  void MidiProgramChange(int32_t Channel, int32_t Program, int32_t Offset);
  void MidiChannelAftertouch(int32_t Channel, int32_t Pressure, int32_t Offset);
  void MidiPitchBend(int32_t Channel, int32_t Low7, int32_t High7, int32_t Offset);
  // [audio] The block's output so far.
  int MidiOutCount() const { return FOutput.Count; }
  const TEngineMidi& MidiOutEvent(int Index) const { return FOutput.Records[Index]; }

  bool IsParameterIndex(int Index) const { return Index >= 0 && Index < FNumParams; }  // [any]

private:
  static uint8_t StatusOf(uint8_t Kind, int32_t Channel) { return static_cast<uint8_t>(Kind | (Channel & 0x0F)); }
  static uint8_t DataOf(int32_t V) { return static_cast<uint8_t>(V & 0x7F); }
  // Every byte is written, so a record needs no clearing first: one word, in the record's
  // little-endian layout (offset, then status, data and the reserved byte).
  static void WriteMidiRecord(TEngineMidi& E, uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Offset) {
    static_assert(sizeof(TEngineMidi) == 8 && offsetof(TEngineMidi, Status) == 4);
    static_assert(std::endian::native == std::endian::little);
    const uint64_t Word = uint64_t{static_cast<uint32_t>(Offset)} | uint64_t{Status} << 32 | uint64_t{Data1} << 40 |
                          uint64_t{Data2} << 48;
    std::memcpy(&E, &Word, 8);
  }
  void Close();

  IEngineHost* FHost = nullptr;
  int FNumParams = 0;
  std::vector<TEngineParameter> FParameterTable;  // the settings' table as the formats read it
  std::unique_ptr<std::atomic<float>[]> FParameter;  // values in units, kept for modules that keep none
  std::atomic<float> FSampleRate{44100};
  std::atomic<int32_t> FBlockSize{1024};
  std::atomic<int32_t> FCurrentProgram{0};
  double FHostEditorScale = 0;  // [ui]
  const bool FWideSilence = SilenceWideStores();  // the processor's, asked once
  std::atomic<IModuleEditor*> FEditor{nullptr};
  bool FHostProductAsked = false;
  bool FInEditIdle = false;  // [ui] an idle call made from inside one does nothing
  bool FCreating = false;  // inside Create: the host does not know the instance yet
  static const TEngineTransport kNoTransport;
  const TEngineTransport* FTransport = &kNoTransport;  // [audio] the transport of the call in progress
  friend class TAudioCall;
  std::string FHostProduct;
  // Host chunk calls may come on either thread: one at a time touches the programs' chunks.
  std::recursive_mutex FChunkLock;
  TEngineMidiOut FOutput;
};
