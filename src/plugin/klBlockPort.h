// The module as the plug-in's audio parts see it: the block's MIDI output and the sample rate.
// Everything is inline over the module's own buffer, so a part writes a note as cheaply as the
// module itself would.
#pragma once
#include <cstdint>

#include "TVSTModule.h"

class TBlockPort {
public:
  static constexpr int kCapacity = TVSTModule::kMaxMidiOut;
  // A run of notes written with the next record kept in a register (see TVSTModule::TMidiOutRun).
  using TRun = TVSTModule::TMidiOutRun;

  explicit TBlockPort(TVSTModule& Module) : FModule(Module) {}  // [ui] with the module

  float SampleRate() const { return FModule.SampleRate(); }                 // [any]
  int Count() const { return FModule.MidiOutCount(); }                       // [audio] records written so far
  int Room() const { return kCapacity - FModule.MidiOutCount(); }            // [audio]
  TRun Run() { return TRun(FModule); }                                       // [audio]
  void NoteOn(int32_t Channel, int32_t Note, int32_t Velocity, int32_t Offset) {  // [audio]
    FModule.MidiNoteOn(Channel, Note, Velocity, Offset);
  }
  void NoteOff(int32_t Channel, int32_t Note, int32_t Velocity, int32_t Offset) {  // [audio]
    FModule.MidiNoteOff(Channel, Note, Velocity, Offset);
  }
  // [audio] A channel message other than a note, as it came in; system messages are dropped.
  void PassThrough(uint8_t Kind, int32_t Channel, int32_t Data1, int32_t Data2, int32_t Offset) {
    switch (Kind) {
      case 0xB0: FModule.MidiCC(Channel, Data1, Data2, Offset); break;
      case 0xA0: FModule.MidiPolyAftertouch(Channel, Data1, Data2, Offset); break;
      case 0xC0: FModule.MidiProgramChange(Channel, Data1, Offset); break;
      case 0xD0: FModule.MidiChannelAftertouch(Channel, Data1, Offset); break;
      case 0xE0: FModule.MidiPitchBend(Channel, Data1, Data2, Offset); break;
      default: break;
    }
  }

private:
  TVSTModule& FModule;
};
