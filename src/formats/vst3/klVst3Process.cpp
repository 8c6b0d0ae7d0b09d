// A block: the host's events and parameter changes into the engine in time order, the engine's
// output into the host's event list. Allocates nothing, takes no lock.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "klVst3Plugin.h"
#include "klVst3Velocity.h"

using namespace vst3;

namespace {

int32_t Inside(int32_t Offset, uint32_t Frames) {
  const int32_t Last = Frames > 0 ? static_cast<int32_t>(Frames - 1) : 0;
  return std::clamp(Offset, 0, Last);
}

// Stable, in place: the input is nearly in order (each source in order, a few sources).
template <class T>
void SortByOffset(T* Items, int Count) {
  for (int i = 1; i < Count; ++i) {
    const T Item = Items[i];
    int j = i;
    for (; j > 0 && Items[j - 1].Offset > Item.Offset; --j) Items[j] = Items[j - 1];
    Items[j] = Item;
  }
}

}  // namespace

TResult TVst3Harmolo::setBusArrangements(TSpeakerArrangement* Inputs, int32_t InputCount,
                                         TSpeakerArrangement* Outputs, int32_t OutputCount) {
  (void)Inputs;
  const bool Ours = InputCount == 0 && OutputCount == 1 && Outputs && Outputs[0] == kStereo;
  return Ours ? kResultOk : kResultFalse;
}

TResult TVst3Harmolo::getBusArrangement(int32_t Direction, int32_t Index, TSpeakerArrangement& Arrangement) {
  if (Direction != kOutput || Index != 0) return kInvalidArgument;
  Arrangement = kStereo;
  return kResultOk;
}

TResult TVst3Harmolo::canProcessSampleSize(int32_t SymbolicSize) {
  return SymbolicSize == kSample32 ? kResultOk : kResultFalse;
}

TResult TVst3Harmolo::setupProcessing(TProcessSetup& Setup) {
  if (Setup.SampleRate > 0) FEngine->SetSampleRate(static_cast<float>(Setup.SampleRate));
  if (Setup.MaxSamplesPerBlock > 0) FEngine->SetBlockSize(Setup.MaxSamplesPerBlock);
  return Setup.SymbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

// Processing stopped is a suspend: what sounds is released when it starts again.
TResult TVst3Harmolo::setProcessing(TBool State) {
  FOrdered.Clear();
  FEngine->SetProcessing(State != 0);
  return kResultOk;
}

uint32_t TVst3Harmolo::getProcessContextRequirements() {
  return kNeedProjectTime | kNeedTempo | kNeedTransportState;
}

TResult TVst3Harmolo::process(TProcessData& Data) {
  FAudioThread.store(Vst3ThisThread(), std::memory_order_relaxed);
  const uint32_t Frames = Data.NumSamples > 0 ? static_cast<uint32_t>(Data.NumSamples) : 0;
  // No context gives what a VST 2 host without time information gives.
  TEngineTransport Transport;
  if (const TProcessContext* C = Data.Context) {
    Transport.Known = true;
    Transport.Playing = (C->State & kPlaying) != 0;
    Transport.Position = static_cast<double>(C->ProjectTimeSamples);
    Transport.Tempo = (C->State & kTempoValid) ? C->Tempo : 0;
  }
  ReadInput(Data, Frames);
  Deliver(Transport);
  float* const* Audio = nullptr;
  if (Data.NumOutputs > 0 && Data.Outputs && Data.Outputs[0].NumChannels >= 2) {
    Audio = Data.Outputs[0].ChannelBuffers32;
    Data.Outputs[0].SilenceFlags = 0x3;
  } else {
    WriteSilence(Data, Frames);
  }
  FEngine->ProcessBlock(Frames, Transport, Audio);
  WriteEvents(Data.OutputEvents, Frames);
  if (FAnyMoved) WriteParameterChanges(Data.OutputParameterChanges);
  FAudioThread.store(nullptr, std::memory_order_relaxed);
  return kResultOk;
}

void TVst3Harmolo::WriteSilence(TProcessData& Data, uint32_t Frames) {
  for (int32_t b = 0; Data.Outputs && b < Data.NumOutputs; ++b) {
    TAudioBusBuffers& Bus = Data.Outputs[b];
    for (int32_t c = 0; Bus.ChannelBuffers32 && c < Bus.NumChannels; ++c)
      if (Bus.ChannelBuffers32[c]) std::memset(Bus.ChannelBuffers32[c], 0, Frames * sizeof(float));
    Bus.SilenceFlags = Bus.NumChannels >= 64 ? ~uint64_t{0} : (uint64_t{1} << Bus.NumChannels) - 1;
  }
}

void TVst3Harmolo::ReadInput(TProcessData& Data, uint32_t Frames) {
  FMidiInCount = 0;
  FPointCount = 0;
  // Mapped controllers first: at one frame a program change or a pedal comes before the keys it
  // is meant for (the sort keeps that order among equals).
  if (Data.InputParameterChanges) ReadParameterChanges(Data.InputParameterChanges, Frames);
  if (Data.InputEvents) ReadEvents(Data.InputEvents, Frames);
  SortByOffset(FMidiIn, FMidiInCount);
  SortByOffset(FPoints, FPointCount);
}

// Note-on, note-off and key pressure of the event bus, as MIDI; velocity from 0..1 to 0..127
// (klVst3Velocity.h).
void TVst3Harmolo::ReadEvents(IEventList* Events, uint32_t Frames) {
  const int32_t Count = Events->getEventCount();
  for (int32_t i = 0; i < Count && FMidiInCount < kMaxIn; ++i) {
    TEvent E;
    if (Events->getEvent(i, E) != kResultOk || E.BusIndex != 0) continue;
    TEngineMidi& M = FMidiIn[FMidiInCount];
    M.Offset = Inside(E.SampleOffset, Frames);
    M.Reserved = 0;
    if (E.Type == kNoteOnEvent) {
      const uint8_t Velocity = MidiVelocity(E.NoteOn.Velocity);
      M.Status = static_cast<uint8_t>((Velocity > 0 ? 0x90 : 0x80) | (E.NoteOn.Channel & 0x0F));
      M.Data1 = static_cast<uint8_t>(E.NoteOn.Pitch & 0x7F);
      M.Data2 = Velocity;
    } else if (E.Type == kNoteOffEvent) {
      M.Status = static_cast<uint8_t>(0x80 | (E.NoteOff.Channel & 0x0F));
      M.Data1 = static_cast<uint8_t>(E.NoteOff.Pitch & 0x7F);
      M.Data2 = MidiVelocity(E.NoteOff.Velocity);
    } else if (E.Type == kPolyPressureEvent) {
      M.Status = static_cast<uint8_t>(0xA0 | (E.PolyPressure.Channel & 0x0F));
      M.Data1 = static_cast<uint8_t>(E.PolyPressure.Pitch & 0x7F);
      M.Data2 = static_cast<uint8_t>(std::lround(std::clamp(E.PolyPressure.Pressure, 0.0f, 1.0f) * 127));
    } else {
      continue;
    }
    if (E.NoteOn.Pitch < 0 || E.NoteOn.Pitch > 127 || E.NoteOn.Channel < 0 || E.NoteOn.Channel > 15) continue;
    ++FMidiInCount;
  }
}

// The host-visible parameters at their offsets; the MIDI-mapping ones become the controller,
// channel pressure or pitch bend message they stand for.
void TVst3Harmolo::ReadParameterChanges(IParameterChanges* Changes, uint32_t Frames) {
  const int32_t Queues = Changes->getParameterCount();
  for (int32_t q = 0; q < Queues; ++q) {
    IParamValueQueue* Queue = Changes->getParameterData(q);
    if (!Queue) continue;
    const TParamId Id = Queue->getParameterId();
    const int32_t Points = Queue->getPointCount();
    const bool Host = Id < static_cast<TParamId>(ParameterCount());
    const bool Mapped = Id >= vst3ids::kFirstMidiParameter && Id < vst3ids::kFirstMidiParameter + vst3ids::kMidiParameters;
    for (int32_t p = 0; p < Points; ++p) {
      int32_t Offset = 0;
      double Value = 0;
      if (Queue->getPoint(p, Offset, Value) != kResultOk || !std::isfinite(Value)) continue;
      Value = std::clamp(Value, 0.0, 1.0);
      if (Host && FPointCount < kMaxIn) {
        FPoints[FPointCount++] = {Inside(Offset, Frames), static_cast<int32_t>(Id), Plain(static_cast<int>(Id), Value)};
      } else if (Mapped && FMidiInCount < kMaxIn) {
        const int i = static_cast<int>(Id - vst3ids::kFirstMidiParameter);
        const int Channel = i / vst3ids::kMappedControllers, Controller = i % vst3ids::kMappedControllers;
        TEngineMidi& M = FMidiIn[FMidiInCount++];
        M.Offset = Inside(Offset, Frames);
        M.Reserved = 0;
        if (Controller == kPitchBend) {
          const auto Bend = static_cast<int>(std::lround(Value * 16383));
          M.Status = static_cast<uint8_t>(0xE0 | Channel);
          M.Data1 = static_cast<uint8_t>(Bend & 0x7F);
          M.Data2 = static_cast<uint8_t>(Bend >> 7);
        } else {
          const bool OneByte = Controller == kAfterTouch || Controller == kCtrlProgramChange;
          const uint8_t Kind = Controller == kAfterTouch ? 0xD0 : Controller == kCtrlProgramChange ? 0xC0 : 0xB0;
          M.Status = static_cast<uint8_t>(Kind | Channel);
          const auto Seven = static_cast<uint8_t>(std::lround(Value * 127));
          M.Data1 = OneByte ? Seven : static_cast<uint8_t>(Controller);
          M.Data2 = OneByte ? 0 : Seven;
        }
      }
    }
  }
}

// MIDI up to each parameter change's offset, then the change: a key at or after a change's frame
// plays the new value.
void TVst3Harmolo::Deliver(const TEngineTransport& Transport) {
  int From = 0;
  for (int p = 0; p < FPointCount; ++p) {
    int To = From;
    while (To < FMidiInCount && FMidiIn[To].Offset < FPoints[p].Offset) ++To;
    if (To > From) FEngine->ReceiveMidi(FMidiIn + From, To - From, Transport);
    From = To;
    FEngine->SetParameterFromHost(FPoints[p].Index, static_cast<float>(FPoints[p].Value));
  }
  if (From < FMidiInCount) FEngine->ReceiveMidi(FMidiIn + From, FMidiInCount - From, Transport);
}

// Notes as note events, everything else as legacy controller events; what the host has no room
// for waits for the next block's first frame.
void TVst3Harmolo::WriteEvents(IEventList* Events, uint32_t Frames) {
  TEngineMidiOut& Output = *FOutput;
  if (Output.Count == 0 && FOrdered.Waiting() == 0) return;
  int Count = 0;
  const TEngineMidi* Ordered = FOrdered.Order(Output.Records, Output.Count, Frames, Count);
  Output.Count = 0;
  if (!Events) return;
  int Sent = 0;
  TEvent E{};  // bus 0, no musical position, no flags: each event writes its kind's fields
  for (; Sent < Count; ++Sent) {
    const TEngineMidi& M = Ordered[Sent];
    E.SampleOffset = M.Offset;
    if (!NoteEvent(M, E) && !ControllerEvent(M, E)) continue;
    if (Events->addEvent(E) != kResultOk) break;
  }
  if (Sent < Count) FOrdered.Unsent(Ordered, Count, Sent);
}

// A note's fields, each whole: an event list's event is rewritten by each of its kinds in turn.
bool TVst3Harmolo::NoteEvent(const TEngineMidi& M, TEvent& E) {
  const uint8_t Kind = M.Status & 0xF0;
  const auto Channel = static_cast<int16_t>(M.Status & 0x0F), Pitch = static_cast<int16_t>(M.Data1);
  if (Kind == 0x90 && M.Data2 > 0) [[likely]] {
    E.Type = kNoteOnEvent;
    E.NoteOn = {Channel, Pitch, 0, HostVelocity(M.Data2), 0, -1};
    return true;
  }
  if (Kind != 0x80 && Kind != 0x90) return false;
  E.Type = kNoteOffEvent;
  E.NoteOff = {Channel, Pitch, HostVelocity(Kind == 0x80 ? M.Data2 : 0), -1, 0};
  return true;
}

bool TVst3Harmolo::ControllerEvent(const TEngineMidi& M, TEvent& E) {
  E.Type = kLegacyMidiCcOutEvent;
  const auto C = static_cast<int8_t>(M.Status & 0x0F);
  const auto D1 = static_cast<int8_t>(M.Data1), D2 = static_cast<int8_t>(M.Data2);
  switch (M.Status & 0xF0) {
    case 0xB0: E.MidiCcOut = {M.Data1, C, D2, 0}; return true;
    case 0xD0: E.MidiCcOut = {static_cast<uint8_t>(kAfterTouch), C, D1, 0}; return true;
    case 0xE0: E.MidiCcOut = {static_cast<uint8_t>(kPitchBend), C, D1, D2}; return true;
    case 0xC0: E.MidiCcOut = {static_cast<uint8_t>(kCtrlProgramChange), C, D1, 0}; return true;
    case 0xA0: E.MidiCcOut = {static_cast<uint8_t>(kCtrlPolyPressure), C, D1, D2}; return true;
    default: return false;  // nothing else is a channel message
  }
}

// Parameters a bound controller moved, at the block's first frame, for the host to show.
void TVst3Harmolo::WriteParameterChanges(IParameterChanges* Changes) {
  FAnyMoved = false;
  for (int i = 0; i < ParameterCount(); ++i) {
    if (!FMoved[static_cast<size_t>(i)]) continue;
    FMoved[static_cast<size_t>(i)] = false;
    if (!Changes) continue;
    const TParamId Id = static_cast<TParamId>(i);
    int32_t Index = 0;
    if (IParamValueQueue* Queue = Changes->addParameterData(Id, Index))
      Queue->addPoint(0, Normalized(i, FMovedValues[static_cast<size_t>(i)]), Index);
  }
}
