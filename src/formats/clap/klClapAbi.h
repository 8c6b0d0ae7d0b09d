// Our own declarations of the part of the CLAP 1.x binary interface Harmolo speaks, written from
// the format's published layout (its MIT-licensed headers): the entry, the plug-in factory, the
// instance, blocks and events, and the extensions we offer or use. Natural C layout, 64-bit
// targets (x86-64 Linux and Windows); the sizes and offsets are asserted below.
#pragma once
#include <cstddef>
#include <cstdint>

namespace clap {

constexpr uint32_t kVersionMajor = 1, kVersionMinor = 1, kVersionRevision = 0;
// Identifier strings for get_factory and get_extension. Lookups compare them by content with
// strcmp, so only the characters matter, never the pointer.
constexpr const char* kPluginFactoryId = "clap.plugin-factory";
constexpr const char* kExtNotePorts = "clap.note-ports";
constexpr const char* kExtParams = "clap.params";
constexpr const char* kExtState = "clap.state";
constexpr const char* kExtGui = "clap.gui";
constexpr const char* kExtTimerSupport = "clap.timer-support";
constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
// Window system names, matched against the Api arguments of the gui calls and against
// TClapWindow::api.
constexpr const char* kWindowApiX11 = "x11";
constexpr const char* kWindowApiWin32 = "win32";

// Sentinel id: TClapEditor's timer id holds it while no timer is registered, so Close knows
// whether to unregister one.
constexpr uint32_t kInvalidId = UINT32_MAX;
// Byte sizes of the fixed char arrays in TClapNotePortInfo and TClapParamInfo; the offsets
// asserted below follow from them.
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kPathSize = 1024;
// Song positions are fixed point: seconds and beats times 2^31.
constexpr int64_t kSecTimeFactor = int64_t{1} << 31;
// A position of 2.5 beats is stored as 2.5 × 2147483648 = 5368709120, past the int32 range, so
// TClapEventTransport keeps these positions in int64 fields.
constexpr int64_t kBeatTimeFactor = int64_t{1} << 31;

// Event types of the core space (space 0).
enum : uint16_t {
  // Values for TClapEventHeader::type, read together with space_id equal to kCoreEventSpace.
  kEventNoteOn = 0,
  kEventNoteOff = 1,
  kEventNoteChoke = 2,
  kEventNoteEnd = 3,
  kEventNoteExpression = 4,
  kEventParamValue = 5,
  kEventParamMod = 6,
  kEventParamGestureBegin = 7,
  kEventParamGestureEnd = 8,
  kEventTransport = 9,
  kEventMidi = 10,
  kEventMidiSysex = 11,
  kEventMidi2 = 12,
};
constexpr uint16_t kCoreEventSpace = 0;
// Bits of TClapEventHeader::flags.
enum : uint32_t { kEventIsLive = 1u << 0, kEventDontRecord = 1u << 1 };

enum : uint32_t {
  // Bits of TClapEventTransport::flags: which of its fields hold data, and the play, record and
  // loop state.
  kTransportHasTempo = 1u << 0,
  kTransportHasBeatsTimeline = 1u << 1,
  kTransportHasSecondsTimeline = 1u << 2,
  kTransportHasTimeSignature = 1u << 3,
  kTransportIsPlaying = 1u << 4,
  kTransportIsRecording = 1u << 5,
  kTransportIsLoopActive = 1u << 6,
  kTransportIsWithinPreRoll = 1u << 7,
};

// Return values of TClapPlugin::process.
enum : int32_t { kProcessError = 0, kProcessContinue = 1, kProcessContinueIfNotQuiet = 2, kProcessTail = 3, kProcessSleep = 4 };

// Bits for the dialect fields of TClapNotePortInfo and for TClapHostNotePorts::supported_dialects.
enum : uint32_t { kNoteDialectClap = 1u << 0, kNoteDialectMidi = 1u << 1, kNoteDialectMidiMpe = 1u << 2, kNoteDialectMidi2 = 1u << 3 };

enum : uint32_t {
  // Bits of TClapParamInfo::flags.
  kParamIsStepped = 1u << 0,
  kParamIsPeriodic = 1u << 1,
  kParamIsHidden = 1u << 2,
  kParamIsReadonly = 1u << 3,
  kParamIsBypass = 1u << 4,
  kParamIsAutomatable = 1u << 5,
};
// Flags for TClapHostParams::rescan.
enum : uint32_t { kParamRescanValues = 1u << 0, kParamRescanText = 1u << 1, kParamRescanInfo = 1u << 2, kParamRescanAll = 1u << 3 };

// Flags for register_fd, modify_fd and on_fd; the editor registers its descriptor for reading
// only.
enum : uint32_t { kPosixFdRead = 1u << 0, kPosixFdWrite = 1u << 1, kPosixFdError = 1u << 2 };

}  // namespace clap

struct TClapVersion {
  // Three 4-byte fields make 12 bytes with 4-byte alignment, so a pointer placed after it starts
  // at 16, as in TClapPluginEntry, TClapHost and TClapPluginDescriptor.
  uint32_t major, minor, revision;
};

struct TClapHost;
struct TClapPlugin;

// After the 12-byte version, 4 bytes of padding put init at 16, deinit at 24 and get_factory at
// 32, 40 bytes in all.
struct TClapPluginEntry {
  TClapVersion clap_version;
  bool (*init)(const char* PluginPath);
  void (*deinit)();
  // Returns an untyped table that the caller casts according to FactoryId, e.g. to
  // TClapPluginFactory for kPluginFactoryId.
  const void* (*get_factory)(const char* FactoryId);
};

struct TClapPluginDescriptor {
  TClapVersion clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  // The pointers run from id at 16 in 8-byte steps, so features, the ninth of them, sits at 80 and
  // the struct ends at 88.
  const char* const* features;  // null-terminated
};

struct TClapPluginFactory {
  uint32_t (*get_plugin_count)(const TClapPluginFactory* Factory);
  const TClapPluginDescriptor* (*get_plugin_descriptor)(const TClapPluginFactory* Factory, uint32_t Index);
  // Each function receives the factory itself first, so one set of functions can serve any factory
  // object.
  const TClapPlugin* (*create_plugin)(const TClapPluginFactory* Factory, const TClapHost* Host, const char* PluginId);
};

struct TClapHost {
  TClapVersion clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // Lookups return an untyped table, or null when the host lacks the extension; callers cast it by
  // id and check for null, as the editor does for timer and descriptor support.
  const void* (*get_extension)(const TClapHost* Host, const char* ExtensionId);
  void (*request_restart)(const TClapHost* Host);
  void (*request_process)(const TClapHost* Host);
  void (*request_callback)(const TClapHost* Host);
};

// ---- events ------------------------------------------------------------------------------

struct TClapEventHeader {
  // For a TClapEventNote this is 40.
  uint32_t size;  // of the whole event, this header included
  uint32_t time;  // frame within the block
  // space_id sits at 8 and type at 10, and flags at 12 closes the 16-byte header.
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};

struct TClapEventNote {
  TClapEventHeader header;
  // After the header: note_id 16, port_index 20, channel 22, key 24, then 6 bytes of padding so
  // that velocity, a double, is 8-aligned at 32; 40 bytes in all.
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity;  // 0..1
};

struct TClapEventParamValue {
  TClapEventHeader header;
  // param_id at 16 leaves 4 bytes of padding before the pointer cookie at 24; key lands at 40, and
  // after padding value sits at 48, 56 bytes in all.
  uint32_t param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};

struct TClapEventParamGesture {
  TClapEventHeader header;
  // A 4-byte id after the header gives 20 bytes with no tail padding, since no member here is
  // wider than 4 bytes.
  uint32_t param_id;
};

struct TClapEventTransport {
  TClapEventHeader header;
  // flags at 16 is followed by 4 bytes of padding, so song_pos_beats starts at 24 and the 8-byte
  // fields step on to bar_start at 88.
  uint32_t flags;
  int64_t song_pos_beats;
  int64_t song_pos_seconds;
  double tempo;
  double tempo_inc;
  int64_t loop_start_beats;
  int64_t loop_end_beats;
  int64_t loop_start_seconds;
  int64_t loop_end_seconds;
  int64_t bar_start;
  // bar_number at 96 and the two 16-bit signature fields at 100 and 102 fill the struct to exactly
  // 104.
  int32_t bar_number;
  uint16_t tsig_num;
  uint16_t tsig_denom;
};

struct TClapEventMidi {
  TClapEventHeader header;
  uint16_t port_index;
  // port_index at 16 and the three data bytes at 18 to 20 make 21 bytes, padded to 24 by the
  // header's 4-byte alignment.
  uint8_t data[3];
};

struct TClapInputEvents {
  // ctx carries the list owner's data; each callback gets the list itself and reaches ctx from it.
  void* ctx;
  uint32_t (*size)(const TClapInputEvents* List);
  // Hands back a header only; the reader picks the full struct from header.type, e.g.
  // TClapEventNote for kEventNoteOn.
  const TClapEventHeader* (*get)(const TClapInputEvents* List, uint32_t Index);
};

struct TClapOutputEvents {
  void* ctx;
  bool (*try_push)(const TClapOutputEvents* List, const TClapEventHeader* Event);
};

// ---- blocks ------------------------------------------------------------------------------

struct TClapAudioBuffer {
  // Two pointer arrays, one per sample width, then channel_count at 16, latency at 20 and
  // constant_mask at 24: 32 bytes.
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;
  uint64_t constant_mask;
};

struct TClapProcess {
  // frames_count at 8 is padded through 15 so that transport sits at 16; the two counts share 40
  // to 47, then in_events is at 48 and out_events at 56, 64 in all.
  int64_t steady_time;
  uint32_t frames_count;
  const TClapEventTransport* transport;  // null: the host has no transport
  const TClapAudioBuffer* audio_inputs;
  TClapAudioBuffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const TClapInputEvents* in_events;
  const TClapOutputEvents* out_events;
};

struct TClapPlugin {
  const TClapPluginDescriptor* desc;
  void* plugin_data;
  bool (*init)(const TClapPlugin* Plugin);
  void (*destroy)(const TClapPlugin* Plugin);
  bool (*activate)(const TClapPlugin* Plugin, double SampleRate, uint32_t MinFrames, uint32_t MaxFrames);
  void (*deactivate)(const TClapPlugin* Plugin);
  bool (*start_processing)(const TClapPlugin* Plugin);
  void (*stop_processing)(const TClapPlugin* Plugin);
  void (*reset)(const TClapPlugin* Plugin);
  // Twelve 8-byte members: process is the tenth at 72 and on_main_thread the last at 88, so the
  // struct is 96 bytes.
  int32_t (*process)(const TClapPlugin* Plugin, const TClapProcess* Process);
  const void* (*get_extension)(const TClapPlugin* Plugin, const char* Id);
  void (*on_main_thread)(const TClapPlugin* Plugin);
};

// ---- extensions --------------------------------------------------------------------------

struct TClapNotePortInfo {
  uint32_t id;
  uint32_t supported_dialects;
  uint32_t preferred_dialect;
  // Three 4-byte fields, then a 256-byte name at 12: 268 bytes, no padding, because nothing here
  // needs more than 4-byte alignment.
  char name[clap::kNameSize];
};

struct TClapPluginNotePorts {
  uint32_t (*count)(const TClapPlugin* Plugin, bool IsInput);
  bool (*get)(const TClapPlugin* Plugin, uint32_t Index, bool IsInput, TClapNotePortInfo* Info);
};

struct TClapHostNotePorts {
  uint32_t (*supported_dialects)(const TClapHost* Host);
  void (*rescan)(const TClapHost* Host, uint32_t Flags);
};

struct TClapParamInfo {
  // id and flags fill 0 to 7, so cookie needs no padding at 8; name at 16 and module at 272 are
  // char arrays, which leaves min_value at 1296, already 8-aligned, and the three doubles end at
  // 1320.
  uint32_t id;
  uint32_t flags;
  void* cookie;
  char name[clap::kNameSize];
  char module[clap::kPathSize];
  double min_value;
  double max_value;
  double default_value;
};

struct TClapPluginParams {
  uint32_t (*count)(const TClapPlugin* Plugin);
  bool (*get_info)(const TClapPlugin* Plugin, uint32_t Index, TClapParamInfo* Info);
  bool (*get_value)(const TClapPlugin* Plugin, uint32_t Id, double* Value);
  // Writes the text into a buffer of Capacity bytes that the caller owns.
  bool (*value_to_text)(const TClapPlugin* Plugin, uint32_t Id, double Value, char* Text, uint32_t Capacity);
  bool (*text_to_value)(const TClapPlugin* Plugin, uint32_t Id, const char* Text, double* Value);
  void (*flush)(const TClapPlugin* Plugin, const TClapInputEvents* In, const TClapOutputEvents* Out);
};

struct TClapHostParams {
  void (*rescan)(const TClapHost* Host, uint32_t Flags);
  void (*clear)(const TClapHost* Host, uint32_t Id, uint32_t Flags);
  void (*request_flush)(const TClapHost* Host);
};

// Reads and writes may move fewer bytes than asked: the caller loops. read: 0 at the end, -1 on
// error; write: -1 on error.
struct TClapIStream {
  void* ctx;
  int64_t (*read)(const TClapIStream* Stream, void* Buffer, uint64_t Size);
};

struct TClapOStream {
  void* ctx;
  int64_t (*write)(const TClapOStream* Stream, const void* Buffer, uint64_t Size);
};

struct TClapPluginState {
  bool (*save)(const TClapPlugin* Plugin, const TClapOStream* Stream);
  bool (*load)(const TClapPlugin* Plugin, const TClapIStream* Stream);
};

struct TClapHostState {
  void (*mark_dirty)(const TClapHost* Host);
};

struct TClapWindow {
  // api names the window system and decides which union member is valid: x11 for kWindowApiX11,
  // win32 for kWindowApiWin32.
  const char* api;
  union {
    // On 64-bit Windows unsigned long is 4 bytes, but the pointer members still make the union 8
    // bytes at offset 8 on both targets.
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct TClapGuiResizeHints {
  // Three bools at 0 to 2 and one byte of padding put the two ratios at 4 and 8: 12 bytes.
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};

struct TClapPluginGui {
  // Fifteen function pointers, 120 bytes; the kGui table in the editor's code gives its functions
  // in this same order.
  bool (*is_api_supported)(const TClapPlugin* Plugin, const char* Api, bool IsFloating);
  bool (*get_preferred_api)(const TClapPlugin* Plugin, const char** Api, bool* IsFloating);
  bool (*create)(const TClapPlugin* Plugin, const char* Api, bool IsFloating);
  void (*destroy)(const TClapPlugin* Plugin);
  bool (*set_scale)(const TClapPlugin* Plugin, double Scale);
  bool (*get_size)(const TClapPlugin* Plugin, uint32_t* Width, uint32_t* Height);
  bool (*can_resize)(const TClapPlugin* Plugin);
  bool (*get_resize_hints)(const TClapPlugin* Plugin, TClapGuiResizeHints* Hints);
  bool (*adjust_size)(const TClapPlugin* Plugin, uint32_t* Width, uint32_t* Height);
  bool (*set_size)(const TClapPlugin* Plugin, uint32_t Width, uint32_t Height);
  bool (*set_parent)(const TClapPlugin* Plugin, const TClapWindow* Window);
  bool (*set_transient)(const TClapPlugin* Plugin, const TClapWindow* Window);
  void (*suggest_title)(const TClapPlugin* Plugin, const char* Title);
  bool (*show)(const TClapPlugin* Plugin);
  bool (*hide)(const TClapPlugin* Plugin);
};

struct TClapHostGui {
  void (*resize_hints_changed)(const TClapHost* Host);
  bool (*request_resize)(const TClapHost* Host, uint32_t Width, uint32_t Height);
  bool (*request_show)(const TClapHost* Host);
  bool (*request_hide)(const TClapHost* Host);
  void (*closed)(const TClapHost* Host, bool WasDestroyed);
};

struct TClapPluginTimerSupport {
  void (*on_timer)(const TClapPlugin* Plugin, uint32_t TimerId);
};

struct TClapHostTimerSupport {
  // Writes the new id through TimerId; the editor keeps it until Close unregisters it.
  bool (*register_timer)(const TClapHost* Host, uint32_t PeriodMs, uint32_t* TimerId);
  bool (*unregister_timer)(const TClapHost* Host, uint32_t TimerId);
};

struct TClapPluginPosixFdSupport {
  void (*on_fd)(const TClapPlugin* Plugin, int Fd, uint32_t Flags);
};

struct TClapHostPosixFdSupport {
  bool (*register_fd)(const TClapHost* Host, int Fd, uint32_t Flags);
  bool (*modify_fd)(const TClapHost* Host, int Fd, uint32_t Flags);
  bool (*unregister_fd)(const TClapHost* Host, int Fd);
};

// The layouts hosts and plug-ins share, as the published headers lay them out on 64-bit targets.
static_assert(sizeof(void*) == 8, "the CLAP edition is built for 64-bit targets");
// Each assertion pins a layout traced above, so a mismatch stops the build rather than letting a
// host and the plug-in read each other's memory at the wrong places.
static_assert(sizeof(TClapVersion) == 12);
static_assert(offsetof(TClapPluginEntry, init) == 16 && sizeof(TClapPluginEntry) == 40);
static_assert(offsetof(TClapPluginDescriptor, id) == 16 && offsetof(TClapPluginDescriptor, features) == 80 &&
              sizeof(TClapPluginDescriptor) == 88);
static_assert(sizeof(TClapPluginFactory) == 24);
static_assert(offsetof(TClapHost, host_data) == 16 && offsetof(TClapHost, get_extension) == 56 &&
              sizeof(TClapHost) == 88);
static_assert(offsetof(TClapPlugin, process) == 72 && offsetof(TClapPlugin, on_main_thread) == 88 &&
              sizeof(TClapPlugin) == 96);
static_assert(sizeof(TClapEventHeader) == 16 && offsetof(TClapEventHeader, type) == 10);
static_assert(offsetof(TClapEventNote, port_index) == 20 && offsetof(TClapEventNote, key) == 24 &&
              offsetof(TClapEventNote, velocity) == 32 && sizeof(TClapEventNote) == 40);
static_assert(offsetof(TClapEventParamValue, cookie) == 24 && offsetof(TClapEventParamValue, key) == 40 &&
              offsetof(TClapEventParamValue, value) == 48 && sizeof(TClapEventParamValue) == 56);
static_assert(sizeof(TClapEventParamGesture) == 20);
static_assert(offsetof(TClapEventTransport, song_pos_beats) == 24 && offsetof(TClapEventTransport, song_pos_seconds) == 32 &&
              offsetof(TClapEventTransport, tempo) == 40 && offsetof(TClapEventTransport, bar_start) == 88 &&
              offsetof(TClapEventTransport, bar_number) == 96 && offsetof(TClapEventTransport, tsig_denom) == 102 &&
              sizeof(TClapEventTransport) == 104);
static_assert(offsetof(TClapEventMidi, port_index) == 16 && offsetof(TClapEventMidi, data) == 18 &&
              sizeof(TClapEventMidi) == 24);
// Input list: ctx and two function pointers, 24 bytes; output list: ctx and one, 16.
static_assert(sizeof(TClapInputEvents) == 24 && sizeof(TClapOutputEvents) == 16);
static_assert(offsetof(TClapAudioBuffer, channel_count) == 16 && sizeof(TClapAudioBuffer) == 32);
static_assert(offsetof(TClapProcess, transport) == 16 && offsetof(TClapProcess, audio_inputs_count) == 40 &&
              offsetof(TClapProcess, in_events) == 48 && sizeof(TClapProcess) == 64);
static_assert(offsetof(TClapNotePortInfo, name) == 12 && sizeof(TClapNotePortInfo) == 268);
static_assert(offsetof(TClapParamInfo, name) == 16 && offsetof(TClapParamInfo, module) == 272 &&
              offsetof(TClapParamInfo, min_value) == 1296 && sizeof(TClapParamInfo) == 1320);
// Six and three function pointers of 8 bytes each.
static_assert(sizeof(TClapPluginParams) == 48 && sizeof(TClapHostParams) == 24);
static_assert(sizeof(TClapWindow) == 16 && offsetof(TClapWindow, x11) == 8);
// Five pointers give the host table's 40 bytes.
static_assert(sizeof(TClapGuiResizeHints) == 12 && sizeof(TClapPluginGui) == 120 && sizeof(TClapHostGui) == 40);
