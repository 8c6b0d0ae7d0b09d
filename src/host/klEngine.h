// The plug-in as every format sees it: one engine behind one interface, whatever the host speaks.
// A format (src/formats/...) translates its host's calls onto IEngine and the engine's notices
// (IEngineHost) onto its host; nothing here belongs to a format.
//
// Threads, as everywhere in the plug-in: [audio] the host's processing thread (allocates nothing,
// takes no lock), [ui] the host's user-interface thread, [any] either, at any time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A MIDI channel message at its frame within the block. Output offsets may be negative (late, due
// before the block) or beyond it (due in a later one); TOrderedMidiOut sorts that out for formats
// whose hosts want every event inside its block and in time order.
struct TEngineMidi {
  int32_t Offset;
  uint8_t Status, Data1, Data2;
  uint8_t Reserved;  // keeps the record eight bytes and fully written
};
static_assert(sizeof(TEngineMidi) == 8);

// The engine's output of a block: Count records, in the order the engine wrote them; a full
// output keeps its last record for the newest one. The format reads them after the block's
// ProcessBlock, hands them to its host and sets Count to 0.
struct TEngineMidiOut {
  static constexpr int kCapacity = 1024;
  int Count = 0;
  TEngineMidi Records[kCapacity] = {};
};

// The host's transport for one block, as plain values.
struct TEngineTransport {
  bool Known = false;    // false: the host gives no time information (as a stopped transport)
  bool Playing = false;
  double Position = 0;   // the block's first frame on the host's time line, in samples
  double Tempo = 0;      // beats per minute; 0 when the host gives none
};

// The parameter table as hosts see it; values are in the parameter's own units.
struct TEngineParameter {
  std::string Name;
  std::string ShortLabel;
  std::string Units;
  float Min = 0, Max = 1;
  int32_t MinInteger = 0, MaxInteger = 1;  // the whole-unit range, a hint for hosts that step
  float StepFloat = 1, SmallStepFloat = 0.5f, LargeStepFloat = 1;
  int32_t LargeStepInteger = 1;
  bool Automatable = true;
  std::string Group;  // the group hosts may show it under ("Note1"); empty for none
};

// What the engine tells its host. Each format implements it in its host's own words.
class IEngineHost {
public:
  virtual ~IEngineHost() = default;
  // [any] The plug-in moved a parameter (editor, controller, state load); Value in units.
  virtual void ParameterChanged(int Index, float Value) = 0;
  // [ui] A gesture on a parameter begins or ends (a drag, a wheel run): values between are one.
  virtual void ParameterGesture(int Index, bool Begin) = 0;
  // [any] Stored state outside the parameters changed (chords, bindings): the project is modified.
  virtual void StateChanged() = 0;
  // [ui] The editor asks for a new size in pixels; false when the host cannot give it.
  virtual bool RequestEditorSize(int Width, int Height) = 0;
  // [ui] The host's product name; "" when it gives none.
  virtual std::string HostProduct() = 0;
};

// Who the plug-in is: the module's design-time settings, for the formats' descriptions.
struct TEngineIdentity {
  std::string Name, Product, Vendor;
  int32_t UniqueID = 0;
  int32_t VersionMajor = 1, VersionMinor = 0, VersionRelease = 0;
  int32_t Category = 0;  // the module's plug-in category and flags, as it declares them
  int32_t Flags = 0;
  std::vector<std::string> CanDos;
  int32_t AudioInputs = 0, AudioOutputs = 0;  // silent outputs some hosts need to insert the plug-in
  float IORatio = 1;
  bool HasEditor = false;
};

class IEngine {
public:
  virtual ~IEngine() = default;

  // [ui] Who the plug-in is.
  virtual TEngineIdentity Identity() const = 0;

  // ---- blocks ----------------------------------------------------------------------------
  virtual void SetSampleRate(float Rate) = 0;      // [ui] while not processing
  virtual void SetBlockSize(int32_t Frames) = 0;   // [ui] while not processing
  // [ui] The host stops (false) or starts again (true) calling for blocks.
  virtual void SetProcessing(bool On) = 0;
  // [audio] The coming block's MIDI input, in time order, with the block's transport. May come in
  // several calls before the block's ProcessBlock; pass-through goes to the block's output.
  virtual void ReceiveMidi(const TEngineMidi* Events, int Count, const TEngineTransport& Transport) = 0;
  // [audio] Runs the block: queued chord notes due in it go to the output, Audio (the identity's
  // outputs, may be null) gets silence.
  virtual void ProcessBlock(uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) = 0;
  // [any] Where the engine writes each block's output, the same for the engine's life: a format
  // takes it once.
  virtual TEngineMidiOut& MidiOutput() = 0;

  // ---- parameters ------------------------------------------------------------------------
  virtual int ParameterTableSize() const = 0;                          // [any]
  virtual const TEngineParameter& ParameterInfo(int Index) const = 0;  // [any] the table's row
  virtual float ParameterValueOf(int Index) const = 0;               // [any] in units
  virtual void SetParameterFromHost(int Index, float Value) = 0;      // [any] from the host, in units
  virtual std::string ParameterDisplay(int Index) = 0;                // [any] the display text of the value
  // [any] The display text Value (in units) would have, for hosts that show values not yet set.
  virtual std::string ParameterDisplayOf(int Index, float Value) = 0;

  // ---- state -----------------------------------------------------------------------------
  // [any] The current program's state (Bank: every program, each with its length before it).
  virtual bool GetState(bool Bank, std::vector<uint8_t>& Bytes) = 0;
  // [any] Loads what GetState gave; false when it could not be read.
  virtual bool SetState(bool Bank, const uint8_t* Bytes, size_t Size) = 0;
  // [ui] The programs: a count, names, the current one.
  virtual int32_t ProgramCount() const = 0;
  virtual std::string ProgramName(int32_t Index) const = 0;
  virtual void SetProgramName(int32_t Index, const std::string& Name) = 0;
  virtual int32_t CurrentProgram() const = 0;  // [any]
  virtual void SetCurrentProgram(int32_t Index) = 0;

  // ---- the editor ------------------------------------------------------------------------
  // [ui] The editor's size in pixels (before it opens: at the zoom it will open with); false when
  // the plug-in has no editor.
  virtual bool EditorSize(int& Width, int& Height) = 0;
  // [ui] Opens the editor as a child of Parent (HWND, or X11 Window id); HostScale is the host's
  // own scale for it (0: none given). An editor still open goes first.
  virtual bool OpenEditor(void* Parent, double HostScale) = 0;
  virtual void IdleEditor() = 0;   // [ui] the editor's idle work, from the host's idle or timer
  // [ui] The open editor's own window (HWND, or X11 Window id), which a host may embed; null when
  // none is open.
  virtual void* EditorWindow() = 0;
  virtual void CloseEditor() = 0;  // [ui] harmless twice
  // [ui] A host's vendor-specific call, as the module's event of that name takes it (hosts send
  // their mouse-wheel notice this way).
  virtual intptr_t VendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) = 0;

  // [ui] Ends the instance (the editor first); the engine is freed.
  virtual void Destroy() = 0;

  static constexpr int kMaxMidiOut = TEngineMidiOut::kCapacity;
};

// The library's way of making its engine; the library's wiring hands it to each format.
using TEngineFactory = IEngine* (*)(IEngineHost* Host);
