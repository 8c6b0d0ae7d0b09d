// One block of the CLAP instance: the host's transport, notes, MIDI and parameter values in, the
// engine's output out in time order. Allocates nothing and takes no lock.
#include <algorithm>
#include <cmath>

#include "klClapPlugin.h"

namespace {

bool IsCore(const TClapEventHeader* E) { return E && E->space_id == clap::kCoreEventSpace; }

uint8_t MidiByte(double Unit) { return static_cast<uint8_t>(std::clamp(std::lround(Unit * 127.0), 0L, 127L)); }

}  // namespace

// The host's time line at the event's frame: playing or stopped, and the block's first frame in
// samples. The position is the seconds time line times the rate, rounded to the nearest sample
// (halves away from zero); without one, beats and tempo give it; without either it moves on by
// itself while playing.
void TClapHarmolo::ReadTransport(const TClapEventTransport& T, uint32_t Frame) {
  FTransport.Known = true;
  FTransport.Playing = (T.flags & clap::kTransportIsPlaying) != 0;
  FTransport.Tempo = (T.flags & clap::kTransportHasTempo) && T.tempo > 0 ? T.tempo : 0;
  double Seconds;
  if (T.flags & clap::kTransportHasSecondsTimeline)
    Seconds = static_cast<double>(T.song_pos_seconds) / static_cast<double>(clap::kSecTimeFactor);
  else if ((T.flags & clap::kTransportHasBeatsTimeline) && FTransport.Tempo > 0)
    Seconds = static_cast<double>(T.song_pos_beats) / static_cast<double>(clap::kBeatTimeFactor) * 60.0 / FTransport.Tempo;
  else
    return;
  FTransport.Position = std::round(Seconds * FSampleRate) - static_cast<double>(Frame);
}

int32_t TClapHarmolo::Process(const TClapProcess& P) {
  FAudioThread.store(ClapThisThread(), std::memory_order_relaxed);
  const uint32_t Frames = P.frames_count;
  if (P.transport) {
    ReadTransport(*P.transport, 0);
  } else {
    FTransport.Known = false;  // a free-running host: as one without time information
    FTransport.Playing = false;
  }
  if (P.in_events && P.in_events->size && P.in_events->size(P.in_events) > 0) [[unlikely]]
    ReadEvents(*P.in_events, Frames);
  FEngine->ProcessBlock(Frames, FTransport, nullptr);
  if (P.out_events && P.out_events->try_push) {
    SendParamsOut(P.out_events);
    WriteMidiOut(P.out_events, Frames);
  }
  FOutput->Count = 0;
  if (FTransport.Playing) FTransport.Position += Frames;
  FAudioThread.store(nullptr, std::memory_order_relaxed);
  return clap::kProcessContinue;
}

// The block's events in the host's (time) order. The engine hears the block's MIDI with the
// transport the block's transport events leave, as the other formats give it; parameter values
// apply between the notes before and after them.
void TClapHarmolo::ReadEvents(const TClapInputEvents& In, uint32_t Frames) {
  const uint32_t Count = In.size(&In);
  const uint32_t LastFrame = Frames > 0 ? Frames - 1 : 0;
  for (uint32_t i = 0; i < Count; ++i) {
    const TClapEventHeader* E = In.get(&In, i);
    if (IsCore(E) && E->type == clap::kEventTransport && E->size >= sizeof(TClapEventTransport))
      ReadTransport(*reinterpret_cast<const TClapEventTransport*>(E), std::min(E->time, LastFrame));
  }
  int Batch = 0;
  for (uint32_t i = 0; i < Count; ++i) {
    const TClapEventHeader* E = In.get(&In, i);
    if (!IsCore(E)) continue;
    switch (E->type) {
      case clap::kEventNoteOn:
      case clap::kEventNoteOff: Batch += ReadNote(E, LastFrame, FMidiIn[Batch]); break;
      case clap::kEventMidi: Batch += ReadMidi(E, LastFrame, FMidiIn[Batch]); break;
      case clap::kEventNoteChoke:
        if (Batch > kBatch - 16) FlushMidiIn(Batch), Batch = 0;
        Batch += ReadChoke(E, LastFrame, FMidiIn + Batch);
        break;
      case clap::kEventParamValue:
        if (Batch > 0) FlushMidiIn(Batch), Batch = 0;
        ApplyParamEvent(E);
        break;
      default: break;
    }
    if (Batch == kBatch) FlushMidiIn(Batch), Batch = 0;
  }
  if (Batch > 0) FlushMidiIn(Batch);
}

// A CLAP note on our port as the key's MIDI note-on or note-off. A note-on of velocity 0 is still
// a note-on in CLAP: it becomes the softest one.
bool TClapHarmolo::ReadNote(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi& M) const {
  if (Event->size < sizeof(TClapEventNote)) return false;
  const auto* N = reinterpret_cast<const TClapEventNote*>(Event);
  if (N->port_index > 0 || N->channel < 0 || N->channel > 15 || N->key < 0 || N->key > 127) return false;
  const bool On = Event->type == clap::kEventNoteOn;
  const double Velocity = std::isfinite(N->velocity) ? N->velocity : 0;
  M.Offset = static_cast<int32_t>(std::min(Event->time, LastFrame));
  M.Status = static_cast<uint8_t>((On ? 0x90 : 0x80) | N->channel);
  M.Data1 = static_cast<uint8_t>(N->key);
  M.Data2 = On ? std::max<uint8_t>(MidiByte(Velocity), 1) : MidiByte(Velocity);
  M.Reserved = 0;
  return true;
}

// A host's choke (Bitwig's double-click on stop) silences what it names: a key's note-off, or for
// every key of a channel (every channel) the panic the engine answers to, All Notes Off. Returns
// the records written (at most 16).
int TClapHarmolo::ReadChoke(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi* M) {
  if (Event->size < sizeof(TClapEventNote)) return 0;
  const auto* N = reinterpret_cast<const TClapEventNote*>(Event);
  if (N->port_index > 0 || N->channel > 15 || N->key > 127) return 0;
  const int32_t Offset = static_cast<int32_t>(std::min(Event->time, LastFrame));
  if (N->channel >= 0 && N->key >= 0) {
    M[0] = {Offset, static_cast<uint8_t>(0x80 | N->channel), static_cast<uint8_t>(N->key), 0, 0};
    return 1;
  }
  const int First = N->channel >= 0 ? N->channel : 0, Last = N->channel >= 0 ? N->channel : 15;
  for (int Channel = First; Channel <= Last; ++Channel) M[Channel - First] = {Offset, static_cast<uint8_t>(0xB0 | Channel), 123, 0, 0};
  return Last - First + 1;
}

// A channel message on our port; anything else (system messages) the engine does not take.
bool TClapHarmolo::ReadMidi(const TClapEventHeader* Event, uint32_t LastFrame, TEngineMidi& M) {
  if (Event->size < sizeof(TClapEventMidi)) return false;
  const auto* Midi = reinterpret_cast<const TClapEventMidi*>(Event);
  const uint8_t Status = Midi->data[0];
  if (Midi->port_index != 0 || Status < 0x80 || Status >= 0xF0) return false;
  const bool TwoBytes = (Status & 0xE0) == 0xC0;  // program change and channel pressure
  M.Offset = static_cast<int32_t>(std::min(Event->time, LastFrame));
  M.Status = Status;
  M.Data1 = Midi->data[1] & 0x7F;
  M.Data2 = TwoBytes ? 0 : Midi->data[2] & 0x7F;
  M.Reserved = 0;
  return true;
}

void TClapHarmolo::FlushMidiIn(int Count) { FEngine->ReceiveMidi(FMidiIn, Count, FTransport); }

// The engine's records in time order inside the block; what the host has no room for waits for
// the next block's first frame.
void TClapHarmolo::WriteMidiOut(const TClapOutputEvents* Out, uint32_t Frames) {
  const int RecordCount = FOutput->Count;
  if (RecordCount == 0 && FOrdered.Waiting() == 0) [[likely]]
    return;
  int Count = 0;
  const TEngineMidi* Ordered = FOrdered.Order(FOutput->Records, RecordCount, Frames, Count);
  int Sent = 0;
  while (Sent < Count && PushMidi(Out, Ordered[Sent])) ++Sent;
  if (Sent < Count) [[unlikely]]
    FOrdered.Unsent(Ordered, Count, Sent);
}

bool TClapHarmolo::PushMidi(const TClapOutputEvents* Out, const TEngineMidi& M) {
  const uint32_t Time = static_cast<uint32_t>(M.Offset);
  const uint8_t Kind = M.Status & 0xF0;
  if (FMidiOutAsNotes && (Kind == 0x80 || Kind == 0x90)) {
    TClapEventNote N{};
    const bool On = Kind == 0x90 && M.Data2 > 0;
    N.header = {sizeof N, Time, clap::kCoreEventSpace, On ? clap::kEventNoteOn : clap::kEventNoteOff, 0};
    N.note_id = -1;
    N.port_index = 0;
    N.channel = static_cast<int16_t>(M.Status & 0x0F);
    N.key = M.Data1;
    N.velocity = M.Data2 / 127.0;
    return Out->try_push(Out, &N.header);
  }
  TClapEventMidi E{};
  E.header = {sizeof E, Time, clap::kCoreEventSpace, clap::kEventMidi, 0};
  E.port_index = 0;
  E.data[0] = M.Status, E.data[1] = M.Data1, E.data[2] = M.Data2;
  return Out->try_push(Out, &E.header);
}
