// A small LV2 host for the tests: the bundle loaded with lilv, one instance, its ports in host
// buffers, blocks with MIDI and transport, and the state saved and restored through lilv.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

std::string HarmoloBundlePath();  // Harmolo.lv2 beside the test programs

struct TLv2Midi {
  int64_t Frame;
  uint8_t Status, Data1, Data2;
};

// Where a host keeps its control ports: one array in port order (as most hosts do), or each in a
// record of its own (as hosts with a record per port do).
enum class TControlLayout { OneArray, OwnRecords };

class TLv2TestHost {
public:
  explicit TLv2TestHost(const std::string& Bundle, double Rate = 44100, TControlLayout Layout = TControlLayout::OneArray);
  ~TLv2TestHost();
  TLv2TestHost(const TLv2TestHost&) = delete;
  TLv2TestHost& operator=(const TLv2TestHost&) = delete;

  const LilvPlugin* Plugin() const { return FPlugin; }
  LilvWorld* World() const { return FWorld; }
  LilvInstance* Instance() const { return FInstance; }
  LV2_URID Map(const char* Uri);

  // The control inputs in port order (index 0 is the first parameter): the connected buffers
  // (OneArray) or copied into the port records before each block (OwnRecords). Set in place.
  std::vector<float> Controls;
  void SetControls(const std::vector<float>& Values) { std::copy(Values.begin(), Values.end(), Controls.begin()); }
  std::vector<uint32_t> ControlPorts;
  // state:StateChanged objects the plug-in has written to its output so far (Run).
  int StateChanges = 0;
  // The room the host offers for the output sequence's body, at most its whole buffer.
  uint32_t OutputRoom = UINT32_MAX;

  // Fills the input sequence (a position first when Position is set), runs, returns the output.
  struct TPosition {
    int64_t Frame;
    bool Rolling;
    bool AfterMidi = false;  // sent after the block's MIDI, at its last event's frame (else first)
    const char* NumberType = nullptr;  // the atom type of speed and frame (else Float and Long)
    bool WithFrame = true;
    int64_t At = 0;  // the position's own frame in the block, when sent first
    double Tempo = 0;  // beats per minute, sent when above 0
  };
  void Prepare(const std::vector<TLv2Midi>& In, const TPosition* Position);
  void RunPrepared(uint32_t Frames);  // lilv_instance_run alone, for the real-time test
  // A block as a host plays one from its own event buffer (the benchmark): the host's part is
  // writing the block's MIDI into the connected input sequence and resetting the output's room.
  void RunBlock(const TLv2Midi* In, size_t Count, uint32_t Frames) {
    auto* Seq = reinterpret_cast<LV2_Atom_Sequence*>(FIn.data());
    auto* Record = reinterpret_cast<uint8_t*>(Seq + 1);
    for (size_t i = 0; i < Count; ++i, Record += kMidiRecordBytes) {
      auto* Event = reinterpret_cast<LV2_Atom_Event*>(Record);
      Event->time.frames = In[i].Frame;
      Event->body.size = 3;
      Event->body.type = FMidiEventType;
      auto* Bytes = reinterpret_cast<uint8_t*>(Event + 1);
      Bytes[0] = In[i].Status, Bytes[1] = In[i].Data1, Bytes[2] = In[i].Data2;
    }
    Seq->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + Count * kMidiRecordBytes);
    Seq->atom.type = FSequenceType;
    Seq->body.unit = 0;
    Seq->body.pad = 0;
    ConnectEvents(Seq);
    FOutSequence->atom.type = 0;
    FOutSequence->atom.size = kAtomBytes - sizeof(LV2_Atom);
    PutControls();
    lilv_instance_run(FInstance, Frames);
  }
  std::vector<TLv2Midi> Run(uint32_t Frames, const std::vector<TLv2Midi>& In, const TPosition* Position = nullptr);

  // The state as lilv saves it for a host (port values and the plug-in's own state) in Folder,
  // and loaded back from there into this instance.
  void SaveState(const std::string& Folder, const std::string& File);
  void LoadState(const std::string& Folder, const std::string& File);
  // A preset the bundle offers, restored as hosts restore one (its port values and its state).
  void LoadPreset(const LilvNode* Preset);
  // The plug-in's own state, set through its state interface as a host restores it.
  void Restore(const std::vector<uint8_t>& Bytes);
  // The plug-in's own state property (the program chunk bytes) through its state interface.
  std::vector<uint8_t> StateBytes();

private:
  static LV2_URID MapThunk(LV2_URID_Map_Handle H, const char* Uri);
  static const char* UnmapThunk(LV2_URID_Unmap_Handle H, LV2_URID Id);
  // A host connects a buffer again only when it hands over another one.
  void ConnectEvents(void* Sequence) {
    if (Sequence != FConnectedEvents) ConnectEventsTo(Sequence);
  }
  void ConnectEventsTo(void* Sequence);
  void PutControls() {
    const float* Value = Controls.data();
    for (TPortRecord& Record : FPortRecords) Record.Value = *Value++;
  }

  LilvWorld* FWorld = nullptr;
  const LilvPlugin* FPlugin = nullptr;
  LilvInstance* FInstance = nullptr;
  std::vector<std::string> FUris;
  LV2_URID_Map FMap{this, &MapThunk};
  LV2_URID_Unmap FUnmap{this, &UnmapThunk};
  static constexpr size_t kAtomBytes = 65536;
  std::vector<uint64_t> FIn, FOut;  // 8-byte aligned atom buffers of kAtomBytes
  LV2_Atom_Sequence* FOutSequence = nullptr;  // FOut's start
  static constexpr uint32_t kMaxFrames = 8192;
  static constexpr size_t kMidiRecordBytes = sizeof(LV2_Atom_Event) + 8;  // 3 bytes padded to 8
  struct alignas(64) TAudio {  // cache-line aligned, as hosts allocate audio buffers
    float Left[kMaxFrames], Right[kMaxFrames];
  };
  std::unique_ptr<TAudio> FAudio = std::make_unique<TAudio>();
  LV2_URID FSequenceType = 0, FMidiEventType = 0;
  uint32_t FEventsPort = 0, FMidiOutPort = 0;
  void* FConnectedEvents = nullptr;
  struct TPortRecord {
    float Value;
    char Rest[60];  // what such a host keeps of a port besides its value
  };
  std::vector<TPortRecord> FPortRecords;  // OwnRecords only
};

// A fresh folder under the system's temporary folder, removed with its contents afterwards.
class TLv2TempFolder {
public:
  TLv2TempFolder();
  ~TLv2TempFolder();
  TLv2TempFolder(const TLv2TempFolder&) = delete;
  TLv2TempFolder& operator=(const TLv2TempFolder&) = delete;
  const std::string& Bare() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};
