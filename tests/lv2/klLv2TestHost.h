// A small LV2 host for the tests: the bundle loaded with lilv, one instance, its ports in host
// buffers, blocks with MIDI and transport, and the state saved and restored through lilv.
#pragma once
#include <algorithm>
#include <cstdint>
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
  // The room the host offers for the output sequence's body, at most its whole buffer.
  uint32_t OutputRoom = UINT32_MAX;

  // Fills the input sequence (a position first when Position is set), runs, returns the output.
  struct TPosition {
    int64_t Frame;
    bool Rolling;
    bool AfterMidi = false;  // sent after the block's MIDI, at its last event's frame (else first)
  };
  void Prepare(const std::vector<TLv2Midi>& In, const TPosition* Position);
  void RunPrepared(uint32_t Frames);  // lilv_instance_run alone, for the real-time test
  // An input sequence made once and played in many blocks (the benchmark): the host's part of a
  // block is then connecting it and resetting the output's room.
  std::vector<uint64_t> Sequence(const std::vector<TLv2Midi>& In, const TPosition* Position);
  void RunWith(std::vector<uint64_t>& Sequence, uint32_t Frames) {
    ConnectEvents(Sequence.data());
    auto* Out = reinterpret_cast<LV2_Atom_Sequence*>(FOut.data());
    Out->atom.type = 0;
    Out->atom.size = static_cast<uint32_t>(FOut.size() * 8 - sizeof(LV2_Atom));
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
    for (size_t i = 0; i < FPortRecords.size(); ++i) FPortRecords[i].Value = Controls[i];
  }

  LilvWorld* FWorld = nullptr;
  const LilvPlugin* FPlugin = nullptr;
  LilvInstance* FInstance = nullptr;
  std::vector<std::string> FUris;
  LV2_URID_Map FMap{this, &MapThunk};
  LV2_URID_Unmap FUnmap{this, &UnmapThunk};
  std::vector<uint64_t> FIn, FOut;  // 8-byte aligned atom buffers
  std::vector<float> FLeft, FRight;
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
