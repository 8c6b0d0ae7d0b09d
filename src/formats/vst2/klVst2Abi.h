// Our own declarations of the VST 2.x binary interface, written from the published facts of its
// layout (sizes, offsets, numbers). 8-byte packing, cdecl on 32-bit Windows.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows every function pointer below uses cdecl; on other 32-bit x86 targets the
// attribute asks for the same convention; elsewhere the macro is empty and the platform's single
// convention applies.
#define KLVST_CALL __cdecl
#elif defined(__i386__)
#define KLVST_CALL __attribute__((cdecl))
#else
#define KLVST_CALL
#endif

#pragma pack(push, 8)

// Forward declared because the callback types take a TVstEffect pointer before the record itself
// is defined.
struct TVstEffect;
// The host callback and the dispatcher share one signature: an opcode, an index, a pointer-sized
// value, a pointer and a float, with a pointer-sized answer.
typedef intptr_t(KLVST_CALL* TVstHostCallback)(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value,
                                                void* Ptr, float Opt);
typedef intptr_t(KLVST_CALL* TVstDispatcher)(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value,
                                              void* Ptr, float Opt);
// Arrays of channel pointers, one pointer per input or output channel, each channel holding
// SampleFrames samples.
typedef void(KLVST_CALL* TVstProcess)(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t SampleFrames);
typedef void(KLVST_CALL* TVstProcessDouble)(TVstEffect* Effect, double** Inputs, double** Outputs,
                                             int32_t SampleFrames);
typedef void(KLVST_CALL* TVstSetParameter)(TVstEffect* Effect, int32_t Index, float Value);
typedef float(KLVST_CALL* TVstGetParameter)(TVstEffect* Effect, int32_t Index);

// Field order and sizes must match the host's view byte for byte; the asserts at the end of the
// header check each offset on both pointer widths.
struct TVstEffect {
  int32_t magic;
  // On 64-bit targets the 4-byte magic is followed by 4 bytes of padding, so dispatcher sits at 8;
  // on 32-bit targets it sits at 4.
  TVstDispatcher dispatcher;
  TVstProcess process;
  TVstSetParameter setParameter;
  TVstGetParameter getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  intptr_t resvd1;
  intptr_t resvd2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  // On 64-bit, initialDelay at 80, realQualities at 84 and offQualities at 88 put ioRatio at 92
  // and the following pointer at 96.
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  TVstProcess processReplacing;
  TVstProcessDouble processDoubleReplacing;
  // Reserved bytes that close the record: 136 + 56 = 192 on 64-bit, and 88 + 56 = 144 on 32-bit.
  char future[56];
};

// The generic event header; readers check type and cast to the specific record, as ProcessEvents
// does for MIDI.
struct TVstEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};

// Four int32 header fields and two int32 note fields take 24 bytes, so midiData starts at 24,
// detune at 28, and the record ends at 32.
struct TVstMidiEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  uint8_t midiData[4];
  int8_t detune;
  uint8_t noteOffVelocity;
  uint8_t reserved1;
  uint8_t reserved2;
};

// On 64-bit, numEvents takes 4 bytes plus 4 of padding, reserved sits at 8, and the two event
// pointers fill 16 to 32.
struct TVstEvents {
  int32_t numEvents;
  intptr_t reserved;
  TVstEvent* events[2];  // really numEvents entries
};

// Eight doubles take 64 bytes; the six int32 fields that follow end at 88, with flags at 84.
struct TVstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

// Fields run top, left, bottom, right, so EditGetRect puts the height in bottom and the width in
// right.
struct TVstRect {
  int16_t top, left, bottom, right;
};

// Three floats (12 bytes) and the 64-byte label put flags at 76; four more int32 fields put
// shortLabel at 96, and the 8-byte shortLabel plus four int16 fields put categoryLabel at 112.
struct TVstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  int32_t flags;
  int32_t minInteger;
  int32_t maxInteger;
  int32_t stepInteger;
  int32_t largeStepInteger;
  char shortLabel[8];
  int16_t displayIndex;
  int16_t category;
  int16_t numParametersInCategory;
  int16_t reserved;
  char categoryLabel[24];
  char future[16];
};

#pragma pack(pop)

namespace vst {
// Packs four characters with the first in the highest byte: FourCC('A', 'B', 'C', 'D') gives
// 0x41424344.
constexpr int32_t FourCC(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
// Written into TVstEffect::magic by the TVst2Effect constructor.
constexpr int32_t kEffectMagic = FourCC('V', 's', 't', 'P');

// Effect flags
constexpr int32_t effFlagsHasEditor = 1;
// Flag values are single bits to be OR-ed together; Describe copies the engine's combined flags
// into TVstEffect::flags unchanged.
constexpr int32_t effFlagsCanReplacing = 16;
constexpr int32_t effFlagsProgramChunks = 32;
constexpr int32_t effFlagsIsSynth = 256;
constexpr int32_t effFlagsNoSoundInStop = 512;
constexpr int32_t effFlagsCanDoubleReplacing = 4096;

// Dispatcher opcodes
enum : int32_t {
  // Values are fixed by the binary interface; numbers not listed are opcodes left unnamed here,
  // which Dispatch answers with 0.
  effOpen = 0, effClose = 1, effSetProgram = 2, effGetProgram = 3, effSetProgramName = 4, effGetProgramName = 5,
  effGetParamLabel = 6, effGetParamDisplay = 7, effGetParamName = 8, effSetSampleRate = 10, effSetBlockSize = 11,
  effMainsChanged = 12, effEditGetRect = 13, effEditOpen = 14, effEditClose = 15, effEditIdle = 19,
  effIdentify = 22, effGetChunk = 23, effSetChunk = 24, effProcessEvents = 25, effCanBeAutomated = 26,
  effString2Parameter = 27, effGetProgramNameIndexed = 29, effGetInputProperties = 33,
  effGetOutputProperties = 34, effGetPlugCategory = 35, effSetBlockSizeAndSampleRate = 43, effSetBypass = 44,
  effGetEffectName = 45, effGetVendorString = 47, effGetProductString = 48, effGetVendorVersion = 49,
  effVendorSpecific = 50, effCanDo = 51, effGetTailSize = 52, effGetParameterProperties = 56,
  effGetVstVersion = 58, effEditKeyDown = 59, effEditKeyUp = 60, effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63, effGetMidiProgramCategory = 64, effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66, effBeginSetProgram = 67, effEndSetProgram = 68, effStartProcess = 71,
  effStopProcess = 72, effSetProcessPrecision = 77, effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Host callback opcodes
enum : int32_t {
  // Opcodes the plug-in passes to the host callback through TVst2Effect::CallHost.
  audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterCurrentId = 2, audioMasterIdle = 3,
  audioMasterGetTime = 7, audioMasterProcessEvents = 8, audioMasterIOChanged = 13, audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16, audioMasterGetBlockSize = 17, audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetVendorString = 32, audioMasterGetProductString = 33, audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37, audioMasterUpdateDisplay = 42, audioMasterBeginEdit = 43, audioMasterEndEdit = 44,
};

// Parameter property flags
constexpr int32_t kVstParameterIsSwitch = 1;
// Bits for TVstParameterProperties::flags; ParameterPropertiesOf sets only the float-step bit.
constexpr int32_t kVstParameterUsesIntegerMinMax = 2;
constexpr int32_t kVstParameterUsesFloatStep = 4;
constexpr int32_t kVstParameterUsesIntStep = 8;

// Event type values compared against TVstEvent::type; ProcessEvents keeps only the MIDI type.
constexpr int32_t kVstMidiType = 1;
constexpr int32_t kVstSysExType = 6;
constexpr int32_t kVstTransportChanged = 1;
constexpr int32_t kVstTransportPlaying = 2;
constexpr int32_t kVstPpqPosValid = 512;
constexpr int32_t kVstTempoValid = 1024;
constexpr int32_t kPlugCategSynth = 2;
// Returned as the answer to effGetVstVersion.
constexpr int32_t kVstVersion = 2400;

// Buffer sizes in bytes, terminator included: a program name holds at most 23 characters and a
// parameter text at most 7.
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
}  // namespace vst

// Layout checks for every target we build.
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(TVstEffect) == 192);
// Any difference in padding or pointer size on a new target stops the build here rather than
// misreading the host's record at run time.
static_assert(offsetof(TVstEffect, dispatcher) == 8);
static_assert(offsetof(TVstEffect, process) == 16);
static_assert(offsetof(TVstEffect, numPrograms) == 40);
static_assert(offsetof(TVstEffect, flags) == 56);
static_assert(offsetof(TVstEffect, resvd1) == 64);
static_assert(offsetof(TVstEffect, initialDelay) == 80);
static_assert(offsetof(TVstEffect, ioRatio) == 92);
static_assert(offsetof(TVstEffect, object) == 96);
static_assert(offsetof(TVstEffect, user) == 104);
static_assert(offsetof(TVstEffect, uniqueID) == 112);
static_assert(offsetof(TVstEffect, version) == 116);
static_assert(offsetof(TVstEffect, processReplacing) == 120);
static_assert(offsetof(TVstEffect, processDoubleReplacing) == 128);
static_assert(offsetof(TVstEffect, future) == 136);
static_assert(offsetof(TVstEvents, reserved) == 8);
static_assert(offsetof(TVstEvents, events) == 16);
static_assert(sizeof(TVstEvents) == 32);
#else
// The same layout with 4-byte pointers: dispatcher at 4, and future starting at 88.
static_assert(sizeof(TVstEffect) == 144);
static_assert(offsetof(TVstEffect, dispatcher) == 4);
static_assert(offsetof(TVstEffect, process) == 8);
static_assert(offsetof(TVstEffect, numPrograms) == 20);
static_assert(offsetof(TVstEffect, flags) == 36);
static_assert(offsetof(TVstEffect, resvd1) == 40);
static_assert(offsetof(TVstEffect, initialDelay) == 48);
static_assert(offsetof(TVstEffect, ioRatio) == 60);
static_assert(offsetof(TVstEffect, object) == 64);
static_assert(offsetof(TVstEffect, user) == 68);
static_assert(offsetof(TVstEffect, uniqueID) == 72);
static_assert(offsetof(TVstEffect, version) == 76);
static_assert(offsetof(TVstEffect, processReplacing) == 80);
static_assert(offsetof(TVstEffect, processDoubleReplacing) == 84);
static_assert(offsetof(TVstEffect, future) == 88);
static_assert(offsetof(TVstEvents, reserved) == 4);
static_assert(offsetof(TVstEvents, events) == 8);
static_assert(sizeof(TVstEvents) == 16);
#endif
// These records hold no pointers, so one set of checks serves both pointer widths.
static_assert(sizeof(TVstEvent) == 32);
static_assert(sizeof(TVstMidiEvent) == 32);
static_assert(offsetof(TVstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(TVstMidiEvent, midiData) == 24);
static_assert(offsetof(TVstMidiEvent, detune) == 28);
// A host's time record is read in place, so its field offsets matter as much as its size.
static_assert(sizeof(TVstTimeInfo) == 88);
static_assert(offsetof(TVstTimeInfo, samplePos) == 0);
static_assert(offsetof(TVstTimeInfo, sampleRate) == 8);
static_assert(offsetof(TVstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(TVstTimeInfo, flags) == 84);
static_assert(sizeof(TVstRect) == 8);
// 136 bytes of named fields plus the 16-byte future block give 152.
static_assert(sizeof(TVstParameterProperties) == 152);
static_assert(offsetof(TVstParameterProperties, flags) == 76);
static_assert(offsetof(TVstParameterProperties, shortLabel) == 96);
static_assert(offsetof(TVstParameterProperties, categoryLabel) == 112);
