// Our own declarations of the VST 3 interfaces the plug-in and our test host use, written from the
// published layout: interface ids, the order of each interface's methods, the calling convention
// and the structures' fields. An interface is a class of pure virtual methods without a virtual
// destructor, so that its object starts with a pointer to a table of the methods in declared order,
// as COM objects do; an object with several interfaces derives from each.
#pragma once
#include <cstddef>
#include <cstdint>

// stdcall on 32-bit Windows only; x86-64 has one convention.
#if defined(_WIN32) && !defined(_WIN64)
#define KLV3_CALL __stdcall
#else
#define KLV3_CALL
#endif

namespace vst3 {

using TResult = int32_t;
using TBool = uint8_t;
using TParamId = uint32_t;
using TChar16 = char16_t;
using TString128 = TChar16[128];
using TSpeakerArrangement = uint64_t;

// Windows hosts speak COM's result numbers; elsewhere they are small integers.
#if defined(_WIN32)
constexpr TResult kNoInterface = static_cast<TResult>(0x80004002u);
// Hosts compare each TResult by exact value, so these must match what hosts use on that platform;
// kResultOk and kResultFalse are 0 and 1 on both branches.
constexpr TResult kResultOk = 0;
constexpr TResult kResultFalse = 1;
constexpr TResult kInvalidArgument = static_cast<TResult>(0x80070057u);
constexpr TResult kNotImplemented = static_cast<TResult>(0x80004001u);
constexpr TResult kInternalError = static_cast<TResult>(0x80004005u);
#else
// kNoInterface is the only negative value here; the rest count up from zero.
constexpr TResult kNoInterface = -1;
constexpr TResult kResultOk = 0;
constexpr TResult kResultFalse = 1;
constexpr TResult kInvalidArgument = 2;
constexpr TResult kNotImplemented = 3;
constexpr TResult kInternalError = 4;
#endif
// kResultTrue is the same value as kResultOk, so a true answer cannot be told apart from plain
// success.
constexpr TResult kResultTrue = kResultOk;

// A 16-byte id, given as four 32-bit words. Windows lays the first two words out as a COM GUID's
// (little-endian first word, then two little-endian halves); elsewhere every word is big-endian.
struct TUid {
  // Raw bytes in the order hosts compare them; build them with MakeUid rather than by hand, since
  // the byte order depends on the platform.
  char Bytes[16];
};
// constexpr, so every interface id below is a compile-time constant; all 16 bytes start at zero
// and each is then written once.
constexpr TUid MakeUid(uint32_t A, uint32_t B, uint32_t C, uint32_t D) {
  TUid U{};
  // Put writes Word into four bytes from At: with Little the low byte comes first (shifts 0, 8,
  // 16, 24), otherwise the high byte first (shifts 24, 16, 8, 0). For Word 0x11223344 that gives
  // 44 33 22 11 or 11 22 33 44.
  auto Put = [&U](int At, uint32_t Word, bool Little) {
    for (int i = 0; i < 4; ++i) U.Bytes[At + i] = static_cast<char>(Word >> (Little ? 8 * i : 24 - 8 * i));
  };
#if defined(_WIN32)
  // The second word is split into its high half and then its low half, each half low byte first: B
  // = 0x55667788 gives bytes 4 to 7 as 66 55 88 77.
  Put(0, A, true);
  U.Bytes[4] = static_cast<char>(B >> 16), U.Bytes[5] = static_cast<char>(B >> 24);
  U.Bytes[6] = static_cast<char>(B), U.Bytes[7] = static_cast<char>(B >> 8);
#else
  // Outside Windows the first two words take the same big-endian path as the last two.
  Put(0, A, false);
  Put(4, B, false);
#endif
  // The last two words are big-endian on every platform.
  Put(8, C, false);
  Put(12, D, false);
  return U;
}
// A is a bare pointer from the host and must reach 16 readable bytes; there is no null or length
// check here, so callers test for null first, as the factory's queryInterface does.
inline bool SameUid(const char* A, const TUid& B) {
  for (int i = 0; i < 16; ++i)
    if (A[i] != B.Bytes[i]) return false;
  return true;
}

// ---- the base of every interface ----------------------------------------------------------
class IUnknown {
public:
  // Iid points at 16 id bytes compared with SameUid, and Object receives the interface pointer.
  // Hosts call every method by its slot in the table, so these must keep their declared order.
  virtual TResult KLV3_CALL queryInterface(const char* Iid, void** Object) = 0;
  // addRef and release return a count; the factory's own versions return 1 whatever happens.
  virtual uint32_t KLV3_CALL addRef() = 0;
  virtual uint32_t KLV3_CALL release() = 0;
};
constexpr TUid kIidUnknown = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

// initialize and terminate take the two slots after IUnknown's three; IComponent and
// IEditController both build on this.
class IPluginBase : public IUnknown {
public:
  virtual TResult KLV3_CALL initialize(IUnknown* Context) = 0;
  virtual TResult KLV3_CALL terminate() = 0;
};
constexpr TUid kIidPluginBase = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// ---- the factory ------------------------------------------------------------------------------
struct TFactoryInfo {
  // Fixed-size 8-bit fields ending in NUL; a longer text has to be cut to fit, as the factory's
  // Copy does.
  char Vendor[64];
  char Url[256];
  char Email[128];
  int32_t Flags;
};
// A bit of TFactoryInfo::Flags.
constexpr int32_t kFactoryUnicode = 1 << 4;

struct TClassInfo {
  // The class id's 16 bytes as MakeUid lays them out, copied whole; not a string.
  char Cid[16];
  int32_t Cardinality;
  char Category[32];
  char Name[64];
};

struct TClassInfo2 {
  char Cid[16];
  int32_t Cardinality;
  char Category[32];
  char Name[64];
  // Holds kDistributable or zero.
  uint32_t ClassFlags;
  char SubCategories[128];
  char Vendor[64];
  char Version[64];
  char SdkVersion[64];
};
// The largest int32_t, meaning no limit on instances.
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr uint32_t kDistributable = 1 << 0;  // processor and controller may run apart

class IPluginFactory : public IUnknown {
public:
  virtual TResult KLV3_CALL getFactoryInfo(TFactoryInfo* Info) = 0;
  virtual int32_t KLV3_CALL countClasses() = 0;
  virtual TResult KLV3_CALL getClassInfo(int32_t Index, TClassInfo* Info) = 0;
  virtual TResult KLV3_CALL createInstance(const char* Cid, const char* Iid, void** Object) = 0;
};
constexpr TUid kIidPluginFactory = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

class IPluginFactory2 : public IPluginFactory {
public:
  virtual TResult KLV3_CALL getClassInfo2(int32_t Index, TClassInfo2* Info) = 0;
};
constexpr TUid kIidPluginFactory2 = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

// ---- streams ----------------------------------------------------------------------------------
constexpr int32_t kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;
class IBStream : public IUnknown {
public:
  // The out counts let a stream report fewer bytes moved than Bytes asked for.
  virtual TResult KLV3_CALL read(void* Buffer, int32_t Bytes, int32_t* Read) = 0;
  virtual TResult KLV3_CALL write(void* Buffer, int32_t Bytes, int32_t* Written) = 0;
  // Mode is kSeekSet, kSeekCur or kSeekEnd; Result receives the new position.
  virtual TResult KLV3_CALL seek(int64_t Position, int32_t Mode, int64_t* Result) = 0;
  virtual TResult KLV3_CALL tell(int64_t* Position) = 0;
};
constexpr TUid kIidBStream = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- the component and its buses --------------------------------------------------------------
constexpr int32_t kAudio = 0, kEvent = 1;  // media types
constexpr int32_t kInput = 0, kOutput = 1;  // directions
constexpr int32_t kMain = 0, kAux = 1;      // bus types
constexpr uint32_t kDefaultActive = 1 << 0;
constexpr TSpeakerArrangement kStereo = 0x3;  // left and right

struct TBusInfo {
  // MediaType, Direction and BusType take kAudio or kEvent, kInput or kOutput, and kMain or kAux;
  // Flags may hold kDefaultActive.
  int32_t MediaType;
  int32_t Direction;
  int32_t ChannelCount;
  // Name is 128 UTF-16 units, 256 bytes, which puts BusType at offset 268 (three 4-byte fields
  // plus 256), as asserted below.
  TString128 Name;
  int32_t BusType;
  uint32_t Flags;
};

struct TRoutingInfo {
  int32_t MediaType;
  int32_t BusIndex;
  int32_t Channel;
};

class IComponent : public IPluginBase {
public:
  virtual TResult KLV3_CALL getControllerClassId(char* Cid) = 0;
  virtual TResult KLV3_CALL setIoMode(int32_t Mode) = 0;
  // Type and Direction take the media-type and direction constants above; bus indexes run from 0
  // to getBusCount minus one.
  virtual int32_t KLV3_CALL getBusCount(int32_t Type, int32_t Direction) = 0;
  virtual TResult KLV3_CALL getBusInfo(int32_t Type, int32_t Direction, int32_t Index, TBusInfo& Info) = 0;
  virtual TResult KLV3_CALL getRoutingInfo(TRoutingInfo& In, TRoutingInfo& Out) = 0;
  virtual TResult KLV3_CALL activateBus(int32_t Type, int32_t Direction, int32_t Index, TBool State) = 0;
  // TBool is one byte: zero for false, nonzero for true.
  virtual TResult KLV3_CALL setActive(TBool State) = 0;
  virtual TResult KLV3_CALL setState(IBStream* State) = 0;
  virtual TResult KLV3_CALL getState(IBStream* State) = 0;
};
constexpr TUid kIidComponent = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- events --------------------------------------------------------------------------------
constexpr uint16_t kNoteOnEvent = 0, kNoteOffEvent = 1, kPolyPressureEvent = 3, kLegacyMidiCcOutEvent = 65535;
// Controller numbers past MIDI's own 0..127, in mappings and legacy controller events.
constexpr int32_t kAfterTouch = 128, kPitchBend = 129, kControllerCount = 130;
// 130 serves both as kControllerCount, one past kPitchBend so mapped numbers run 0 to 129, and as
// kCtrlProgramChange; which is meant depends on where the number appears.
constexpr int32_t kCtrlProgramChange = 130, kCtrlPolyPressure = 131;

struct TNoteOnEvent {
  int16_t Channel;
  int16_t Pitch;
  float Tuning;
  float Velocity;
  int32_t Length;
  int32_t NoteId;
};
struct TNoteOffEvent {
  int16_t Channel;
  int16_t Pitch;
  float Velocity;
  int32_t NoteId;
  float Tuning;
};
struct TPolyPressureEvent {
  int16_t Channel;
  int16_t Pitch;
  float Pressure;
  int32_t NoteId;
};
struct TLegacyMidiCcOutEvent {
  // ControlNumber holds a MIDI controller or one of the numbers above 127; Channel, Value and
  // Value2 are signed bytes, so they hold up to 127.
  uint8_t ControlNumber;
  int8_t Channel;
  int8_t Value;
  int8_t Value2;
};

struct TEvent {
  int32_t BusIndex;
  // Position within the current block, in samples.
  int32_t SampleOffset;
  double PpqPosition;
  uint16_t Flags;
  // Type decides which union member is valid: kNoteOnEvent NoteOn, kNoteOffEvent NoteOff,
  // kPolyPressureEvent PolyPressure, kLegacyMidiCcOutEvent MidiCcOut; other kinds are left as
  // bytes in Other.
  uint16_t Type;
  union {
    TNoteOnEvent NoteOn;
    TNoteOffEvent NoteOff;
    TPolyPressureEvent PolyPressure;
    TLegacyMidiCcOutEvent MidiCcOut;
    struct {
      // Other fixes the union at 24 bytes with 8-byte alignment: the 20-byte header (4 + 4 + 8 + 2
      // + 2) rounds up so the union starts at 24, and TEvent comes to 48, as asserted.
      alignas(8) uint8_t Bytes[24];  // the largest kinds: texts with their pointers
    } Other;
  };
};

class IEventList : public IUnknown {
public:
  virtual int32_t KLV3_CALL getEventCount() = 0;
  // getEvent fills Event by reference; Index runs from 0 to getEventCount minus one.
  virtual TResult KLV3_CALL getEvent(int32_t Index, TEvent& Event) = 0;
  virtual TResult KLV3_CALL addEvent(TEvent& Event) = 0;
};
constexpr TUid kIidEventList = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// ---- parameter changes inside a block ---------------------------------------------------------
class IParamValueQueue : public IUnknown {
public:
  virtual TParamId KLV3_CALL getParameterId() = 0;
  virtual int32_t KLV3_CALL getPointCount() = 0;
  // Index runs from 0 to getPointCount minus one; each point is a sample offset in the block and a
  // value.
  virtual TResult KLV3_CALL getPoint(int32_t Index, int32_t& SampleOffset, double& Value) = 0;
  virtual TResult KLV3_CALL addPoint(int32_t SampleOffset, double Value, int32_t& Index) = 0;
};
constexpr TUid kIidParamValueQueue = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public IUnknown {
public:
  virtual int32_t KLV3_CALL getParameterCount() = 0;
  // addParameterData returns the queue for Id and gives its position through Index.
  virtual IParamValueQueue* KLV3_CALL getParameterData(int32_t Index) = 0;
  virtual IParamValueQueue* KLV3_CALL addParameterData(const TParamId& Id, int32_t& Index) = 0;
};
constexpr TUid kIidParameterChanges = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

// ---- processing ----------------------------------------------------------------------------------
constexpr int32_t kRealtime = 0, kPrefetch = 1, kOffline = 2;
// Values of SymbolicSampleSize: kSample32 means ChannelBuffers32 is the member to use in
// TAudioBusBuffers, kSample64 means ChannelBuffers64.
constexpr int32_t kSample32 = 0, kSample64 = 1;

struct TProcessSetup {
  int32_t ProcessMode;
  int32_t SymbolicSampleSize;
  int32_t MaxSamplesPerBlock;
  double SampleRate;
};

struct TAudioBusBuffers {
  int32_t NumChannels;
  // Four bytes of padding after NumChannels put this 64-bit field at 8 and the buffer pointer at
  // 16, as asserted.
  uint64_t SilenceFlags;
  union {
    float** ChannelBuffers32;
    double** ChannelBuffers64;
  };
};

// The block's transport. Project time in samples has no flag: it is always given.
struct TProcessContext {
  // Bits such as kPlaying and kTempoValid; a field whose flag is clear, such as Tempo without
  // kTempoValid, is not to be read.
  uint32_t State;
  double SampleRate;
  int64_t ProjectTimeSamples;
  int64_t SystemTime;
  int64_t ContinousTimeSamples;
  double ProjectTimeMusic;
  double BarPositionMusic;
  double CycleStartMusic;
  double CycleEndMusic;
  double Tempo;
  int32_t TimeSigNumerator;
  int32_t TimeSigDenominator;
  struct {
    uint8_t KeyNote;
    uint8_t RootNote;
    int16_t ChordMask;
  } Chord;
  int32_t SmpteOffsetSubframes;
  struct {
    uint32_t FramesPerSecond;
    uint32_t Flags;
  } FrameRate;
  // The fields take 108 bytes; 8-byte alignment pads the struct to the asserted 112.
  int32_t SamplesToNextClock;
};
// Bits of TProcessContext::State.
constexpr uint32_t kPlaying = 1 << 1;
constexpr uint32_t kTempoValid = 1 << 10;

struct TProcessData {
  int32_t ProcessMode;
  int32_t SymbolicSampleSize;
  // NumInputs and NumOutputs count the TAudioBusBuffers behind Inputs and Outputs; five 4-byte
  // fields plus 4 bytes of padding put Inputs at 24.
  int32_t NumSamples;
  int32_t NumInputs;
  int32_t NumOutputs;
  TAudioBusBuffers* Inputs;
  TAudioBusBuffers* Outputs;
  IParameterChanges* InputParameterChanges;
  IParameterChanges* OutputParameterChanges;
  IEventList* InputEvents;
  IEventList* OutputEvents;
  // Seven pointers from offset 24 put Context at 72 and the size at 80.
  TProcessContext* Context;
};

class IAudioProcessor : public IUnknown {
public:
  virtual TResult KLV3_CALL setBusArrangements(TSpeakerArrangement* Inputs, int32_t InputCount,
                                               TSpeakerArrangement* Outputs, int32_t OutputCount) = 0;
  virtual TResult KLV3_CALL getBusArrangement(int32_t Direction, int32_t Index, TSpeakerArrangement& Arrangement) = 0;
  // Answers kResultTrue or kResultFalse for kSample32 or kSample64.
  virtual TResult KLV3_CALL canProcessSampleSize(int32_t SymbolicSize) = 0;
  virtual uint32_t KLV3_CALL getLatencySamples() = 0;
  virtual TResult KLV3_CALL setupProcessing(TProcessSetup& Setup) = 0;
  virtual TResult KLV3_CALL setProcessing(TBool State) = 0;
  // The per-block call, with all of the block's buffers, changes, events and transport in Data.
  virtual TResult KLV3_CALL process(TProcessData& Data) = 0;
  virtual uint32_t KLV3_CALL getTailSamples() = 0;
};
constexpr TUid kIidAudioProcessor = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// Which parts of the process context the plug-in reads.
constexpr uint32_t kNeedProjectTime = 1 << 2, kNeedTempo = 1 << 6, kNeedTransportState = 1 << 10;
class IProcessContextRequirements : public IUnknown {
public:
  // Returns a mask of kNeedProjectTime, kNeedTempo and kNeedTransportState bits.
  virtual uint32_t KLV3_CALL getProcessContextRequirements() = 0;
};
constexpr TUid kIidProcessContextRequirements = MakeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// ---- the edit controller and the host's handler ----------------------------------------------
struct TParameterInfo {
  TParamId Id;
  // Three 256-byte UTF-16 titles after the 4-byte Id put StepCount at 772; DefaultNormalizedValue
  // then sits at 776, already 8-aligned, with UnitId at 784, Flags at 788 and 792 bytes in all.
  TString128 Title;
  TString128 ShortTitle;
  TString128 Units;
  int32_t StepCount;
  double DefaultNormalizedValue;
  int32_t UnitId;
  int32_t Flags;
};
// Bits of TParameterInfo::Flags.
constexpr int32_t kCanAutomate = 1 << 0, kIsReadOnly = 1 << 1, kIsHidden = 1 << 4;

// restartComponent's flags.
constexpr int32_t kParamValuesChanged = 1 << 2, kMidiCcAssignmentChanged = 1 << 5;

// Declared ahead so that IEditController::createView can return it.
class IPlugView;

class IComponentHandler : public IUnknown {
public:
  // beginEdit, performEdit and endEdit frame one gesture on parameter Id; performEdit carries the
  // normalised value.
  virtual TResult KLV3_CALL beginEdit(TParamId Id) = 0;
  virtual TResult KLV3_CALL performEdit(TParamId Id, double ValueNormalized) = 0;
  virtual TResult KLV3_CALL endEdit(TParamId Id) = 0;
  // Flags is a mask of kParamValuesChanged and kMidiCcAssignmentChanged bits.
  virtual TResult KLV3_CALL restartComponent(int32_t Flags) = 0;
};
constexpr TUid kIidComponentHandler = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

class IComponentHandler2 : public IUnknown {
public:
  virtual TResult KLV3_CALL setDirty(TBool State) = 0;
  virtual TResult KLV3_CALL requestOpenEditor(const char* Name) = 0;
  virtual TResult KLV3_CALL startGroupEdit() = 0;
  virtual TResult KLV3_CALL finishGroupEdit() = 0;
};
constexpr TUid kIidComponentHandler2 = MakeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

class IEditController : public IPluginBase {
public:
  virtual TResult KLV3_CALL setComponentState(IBStream* State) = 0;
  virtual TResult KLV3_CALL setState(IBStream* State) = 0;
  virtual TResult KLV3_CALL getState(IBStream* State) = 0;
  virtual int32_t KLV3_CALL getParameterCount() = 0;
  virtual TResult KLV3_CALL getParameterInfo(int32_t Index, TParameterInfo& Info) = 0;
  // Text is a TString128, which as a parameter becomes a pointer to 128 TChar16 for the method to
  // fill.
  virtual TResult KLV3_CALL getParamStringByValue(TParamId Id, double ValueNormalized, TString128 Text) = 0;
  virtual TResult KLV3_CALL getParamValueByString(TParamId Id, TChar16* Text, double& ValueNormalized) = 0;
  virtual double KLV3_CALL normalizedParamToPlain(TParamId Id, double ValueNormalized) = 0;
  virtual double KLV3_CALL plainParamToNormalized(TParamId Id, double Plain) = 0;
  virtual double KLV3_CALL getParamNormalized(TParamId Id) = 0;
  virtual TResult KLV3_CALL setParamNormalized(TParamId Id, double Value) = 0;
  virtual TResult KLV3_CALL setComponentHandler(IComponentHandler* Handler) = 0;
  virtual IPlugView* KLV3_CALL createView(const char* Name) = 0;
};
constexpr TUid kIidEditController = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

class IMidiMapping : public IUnknown {
public:
  // Controller takes 0 to 127, kAfterTouch or kPitchBend; Id receives the parameter mapped to it.
  virtual TResult KLV3_CALL getMidiControllerAssignment(int32_t BusIndex, int16_t Channel, int16_t Controller,
                                                        TParamId& Id) = 0;
};
constexpr TUid kIidMidiMapping = MakeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

// ---- the editor's view ---------------------------------------------------------------------------
struct TViewRect {
  int32_t Left, Top, Right, Bottom;
};

// Declared ahead so that IPlugView::setFrame can take it.
class IPlugFrame;

class IPlugView : public IUnknown {
public:
  // Type is one of the platform strings below, compared as text.
  virtual TResult KLV3_CALL isPlatformTypeSupported(const char* Type) = 0;
  virtual TResult KLV3_CALL attached(void* Parent, const char* Type) = 0;
  virtual TResult KLV3_CALL removed() = 0;
  virtual TResult KLV3_CALL onWheel(float Distance) = 0;
  virtual TResult KLV3_CALL onKeyDown(TChar16 Key, int16_t KeyCode, int16_t Modifiers) = 0;
  virtual TResult KLV3_CALL onKeyUp(TChar16 Key, int16_t KeyCode, int16_t Modifiers) = 0;
  virtual TResult KLV3_CALL getSize(TViewRect* Size) = 0;
  virtual TResult KLV3_CALL onSize(TViewRect* NewSize) = 0;
  virtual TResult KLV3_CALL onFocus(TBool State) = 0;
  virtual TResult KLV3_CALL setFrame(IPlugFrame* Frame) = 0;
  virtual TResult KLV3_CALL canResize() = 0;
  virtual TResult KLV3_CALL checkSizeConstraint(TViewRect* Rect) = 0;
};
constexpr TUid kIidPlugView = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
// Passed as Type to isPlatformTypeSupported and attached, with Parent then a window handle on
// Windows or an X window id on Linux.
constexpr const char* kPlatformTypeHwnd = "HWND";
constexpr const char* kPlatformTypeX11 = "X11EmbedWindowID";

class IPlugFrame : public IUnknown {
public:
  // The view asks the host's frame to resize it to NewSize.
  virtual TResult KLV3_CALL resizeView(IPlugView* View, TViewRect* NewSize) = 0;
};
constexpr TUid kIidPlugFrame = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

class IPlugViewContentScaleSupport : public IUnknown {
public:
  virtual TResult KLV3_CALL setContentScaleFactor(float Factor) = 0;
};
constexpr TUid kIidPlugViewContentScaleSupport = MakeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

// The host frame's run loop on Linux: the editor's timer and the X connection's descriptor.
class IEventHandler : public IUnknown {
public:
  // Called with the descriptor registered through IRunLoop::registerEventHandler.
  virtual void KLV3_CALL onFDIsSet(int Fd) = 0;
};
constexpr TUid kIidEventHandler = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public IUnknown {
public:
  virtual void KLV3_CALL onTimer() = 0;
};
constexpr TUid kIidTimerHandler = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

class IRunLoop : public IUnknown {
public:
  // A handler stays registered until the matching unregister call; Milliseconds is the timer's
  // period.
  virtual TResult KLV3_CALL registerEventHandler(IEventHandler* Handler, int Fd) = 0;
  virtual TResult KLV3_CALL unregisterEventHandler(IEventHandler* Handler) = 0;
  virtual TResult KLV3_CALL registerTimer(ITimerHandler* Handler, uint64_t Milliseconds) = 0;
  virtual TResult KLV3_CALL unregisterTimer(ITimerHandler* Handler) = 0;
};
constexpr TUid kIidRunLoop = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

}  // namespace vst3

// The layout hosts rely on (x86-64, Linux and Windows alike).
#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(vst3::TFactoryInfo) == 452);
// TFactoryInfo is 64 + 256 + 128 + 4 = 452. TClassInfo is 16 + 4 + 32 + 64 = 116 with no padding,
// and TClassInfo2 adds the 4-byte ClassFlags, so SubCategories lands at 120 and three 64-byte
// fields end it at 440.
static_assert(sizeof(vst3::TClassInfo) == 116);
static_assert(sizeof(vst3::TClassInfo2) == 440 && offsetof(vst3::TClassInfo2, SubCategories) == 120);
// Twelve bytes of int32_t fields and 256 of Name, then BusType and Flags, make 276.
static_assert(sizeof(vst3::TBusInfo) == 276 && offsetof(vst3::TBusInfo, BusType) == 268);
static_assert(sizeof(vst3::TRoutingInfo) == 12);
static_assert(sizeof(vst3::TEvent) == 48 && offsetof(vst3::TEvent, Type) == 18 && offsetof(vst3::TEvent, NoteOn) == 24);
static_assert(sizeof(vst3::TNoteOnEvent) == 20 && sizeof(vst3::TNoteOffEvent) == 16);
static_assert(sizeof(vst3::TProcessSetup) == 24 && offsetof(vst3::TProcessSetup, SampleRate) == 16);
static_assert(sizeof(vst3::TAudioBusBuffers) == 24 && offsetof(vst3::TAudioBusBuffers, ChannelBuffers32) == 16);
static_assert(sizeof(vst3::TProcessContext) == 112 && offsetof(vst3::TProcessContext, Tempo) == 72 &&
              offsetof(vst3::TProcessContext, SamplesToNextClock) == 104);
static_assert(sizeof(vst3::TProcessData) == 80 && offsetof(vst3::TProcessData, Inputs) == 24 &&
              offsetof(vst3::TProcessData, Context) == 72);
static_assert(sizeof(vst3::TParameterInfo) == 792 && offsetof(vst3::TParameterInfo, StepCount) == 772 &&
              offsetof(vst3::TParameterInfo, DefaultNormalizedValue) == 776 && offsetof(vst3::TParameterInfo, Flags) == 788);
static_assert(sizeof(vst3::TViewRect) == 16);
#endif
