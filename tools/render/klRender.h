// The render engine: plays a MIDI file through a loaded plug-in block by block on a playing
// transport and collects what the plug-in sends back, timed on the same tempo map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "klMidiFile.h"
#include "klTempoMap.h"

class TTestHost;
struct TVstMidiEvent;

struct TRenderedEvent {
  int64_t Block = 0;  // the host's block index in which the event went in or came out
  int64_t Frame = 0;  // on the transport's time line
  int64_t Tick = 0;
  uint8_t Status = 0, Data1 = 0, Data2 = 0;
};

class TRender {
public:
  // The host is set up already (rate, block size, resumed, state and parameters applied).
  TRender(TTestHost& Host, const TMidiFile& Input, int64_t SampleRate, int32_t BlockSize);
  // Plays into a host whose transport stands (the default: a playing transport).
  void SetLive(bool Live) { FLive = Live; }

  // Slot 0..11 is selected by its switch key before anything else is played; -1 leaves it.
  void Run(int Slot);

  const std::vector<TRenderedEvent>& In() const { return FIn; }
  const std::vector<TRenderedEvent>& Out() const { return FOut; }
  // Format 0, the input's division and tempo map, the output events.
  TMidiFile OutputFile() const;

  // Longest time after an incoming event in which the plug-in can still answer it: start and
  // end delays with their random parts are at most 1000 ms each.
  static constexpr int64_t kTailSeconds = 2;
  // The octave-switch octave of a new instance: notes 84..95 select slots 0..11.
  static constexpr uint8_t kFirstSwitchKey = 84;
  // The plug-in sends at most this many events per block; beyond it, events are lost.
  static constexpr size_t kMaxEventsPerBlock = 1024;

private:
  struct TScheduled {
    int64_t Frame;
    uint8_t Status, Data1, Data2;
    int InputIndex;  // -1 for the slot switch key
  };
  void Schedule(int Slot);
  void PlayBlocks();
  void PlayBlock(int64_t BlockStart, int32_t Frames, size_t& Next);
  void StopTransport(int64_t At);
  void CollectOutput(size_t FirstReceived);
  void CheckNothingLost() const;

  TTestHost& FHost;
  const TMidiFile& FInput;
  TTempoMap FTempoMap;
  int64_t FSampleRate;
  int32_t FBlockSize;
  bool FLive = false;
  int64_t FFirstBlock = 0;
  std::vector<TScheduled> FSchedule;
  std::vector<int64_t> FBlockStarts;  // by block index - FFirstBlock
  int64_t FBusyUntil = -1;            // after this frame the plug-in has nothing left to send
  std::vector<TRenderedEvent> FIn;
  std::vector<TRenderedEvent> FOut;
};
