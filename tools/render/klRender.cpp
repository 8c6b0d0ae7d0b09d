/*
 * Renders a MIDI file through the plug-in. Run schedules the input on the frame timeline, plays it
 * block by block, then maps what the host received back to frames and ticks. Blocks are cut at
 * tempo changes, and idle stretches are skipped. Playing continues for kTailSeconds after the last
 * event so late answers arrive. FBlockStarts links each played block to its start frame, which
 * CollectOutput uses to place the plug-in's output on the timeline.
 */
#include "klRender.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "klTestHost.h"

TRender::TRender(TTestHost& Host, const TMidiFile& Input, int64_t SampleRate, int32_t BlockSize)
    : FHost(Host),
      FInput(Input),
      FTempoMap(Input.Division, Input.Tempos),
      FSampleRate(SampleRate),
      FBlockSize(BlockSize) {}

void TRender::Run(int Slot) {
  // The host's received list and block counter are noted first, so that only this run's output is
  // collected.
  const size_t FirstReceived = FHost.Received.size();
  FFirstBlock = FHost.BlockIndex;
  Schedule(Slot);
  PlayBlocks();
  CollectOutput(FirstReceived);
  CheckNothingLost();
}

void TRender::Schedule(int Slot) {
  if (Slot >= 0 && Slot < 12) {
    const uint8_t Key = static_cast<uint8_t>(kFirstSwitchKey + Slot);
    // The switch key is pressed and released at frame 0, scheduled ahead of every input event.
    FSchedule.push_back({0, 0x90, Key, 100, -1});
    FSchedule.push_back({0, 0x80, Key, 0, -1});
  }
  FIn.reserve(FInput.Events.size());
  for (const TMidiFileEvent& E : FInput.Events) {
    const int64_t Frame = FTempoMap.TickToFrame(E.Tick, FSampleRate);
    FSchedule.push_back({Frame, E.Status, E.Data1, E.Data2, static_cast<int>(FIn.size())});
    // Block stays -1 until PlayBlock sends the event.
    FIn.push_back({-1, Frame, E.Tick, E.Status, E.Data1, E.Data2});
  }
}

void TRender::PlayBlocks() {
  // Live mode keeps the transport stopped for the whole render and sends no stopping block at the
  // end.
  FHost.Transport.Playing = !FLive;
  FHost.Transport.SampleRate = static_cast<double>(FSampleRate);
  // Where the tempo changes: a block ends there, so that every key hears the tempo it is played
  // at (a host gives one tempo a block).
  std::vector<int64_t> TempoFrames;
  for (const TTempoChange& T : FInput.Tempos)
    if (T.Tick > 0) TempoFrames.push_back(FTempoMap.TickToFrame(T.Tick, FSampleRate));
  size_t NextTempo = 0;
  size_t Next = 0;
  int64_t BlockStart = 0;
  // Keeps playing while events wait or the plug-in may still answer one.
  while (Next < FSchedule.size() || BlockStart <= FBusyUntil) {
    // Silence with nothing pending: leap to the block of the next event, as nothing could differ.
    if (BlockStart > FBusyUntil && FSchedule[Next].Frame >= BlockStart + FBlockSize)
      BlockStart = std::max(BlockStart, FSchedule[Next].Frame / FBlockSize * FBlockSize);
    while (NextTempo < TempoFrames.size() && TempoFrames[NextTempo] <= BlockStart) ++NextTempo;
    int32_t Frames = FBlockSize;
    if (NextTempo < TempoFrames.size() && TempoFrames[NextTempo] < BlockStart + FBlockSize)
      Frames = static_cast<int32_t>(TempoFrames[NextTempo] - BlockStart);
    PlayBlock(BlockStart, Frames, Next);
    BlockStart += Frames;
  }
  if (!FLive) StopTransport(BlockStart);
}

void TRender::PlayBlock(int64_t BlockStart, int32_t Frames, size_t& Next) {
  std::vector<TVstMidiEvent> Events;
  // Takes every scheduled event that falls before this block's end, in schedule order.
  for (; Next < FSchedule.size() && FSchedule[Next].Frame < BlockStart + Frames; ++Next) {
    const TScheduled& S = FSchedule[Next];
    Events.push_back(TTestHost::Midi(S.Status, S.Data1, S.Data2, static_cast<int32_t>(S.Frame - BlockStart)));
    // The block index is read before ProcessBlock, so it is the index of the block about to run.
    if (S.InputIndex >= 0) FIn[static_cast<size_t>(S.InputIndex)].Block = FHost.BlockIndex;
    // For example, at 48000 Hz with a 2-second tail, the plug-in may still answer 96000 frames
    // after this event.
    FBusyUntil = S.Frame + kTailSeconds * FSampleRate;
  }
  const int64_t Tick = FTempoMap.FrameToTick(static_cast<double>(BlockStart), FSampleRate);
  // Converts microseconds per quarter note to beats per minute. For example, 500000 gives 120.
  FHost.Transport.Tempo = 60e6 / FTempoMap.MicrosPerQuarterAt(Tick);
  FHost.Transport.SamplePos = static_cast<double>(BlockStart);
  // The start frame is recorded before processing so that its position matches the block's index
  // minus FFirstBlock.
  FBlockStarts.push_back(BlockStart);
  FHost.ProcessBlock(Events, Frames);
}

// One block with the transport stopped: the plug-in sends its waiting note-offs there.
void TRender::StopTransport(int64_t At) {
  FHost.Transport.Playing = false;
  FHost.Transport.SamplePos = static_cast<double>(At);
  // This block is recorded too, so that note-offs sent during it get a frame.
  FBlockStarts.push_back(At);
  FHost.ProcessBlock({}, FBlockSize);
}

void TRender::CollectOutput(size_t FirstReceived) {
  for (size_t i = FirstReceived; i < FHost.Received.size(); ++i) {
    const TTestHost::TReceived& R = FHost.Received[i];
    const size_t Slot = static_cast<size_t>(R.Block - FFirstBlock);
    // Skips output from blocks outside this run, which have no recorded start frame.
    if (R.Block < FFirstBlock || Slot >= FBlockStarts.size()) continue;
    // The event's offset within its block plus the block's start frame gives its absolute frame.
    const int64_t Frame = FBlockStarts[Slot] + R.DeltaFrames;
    FOut.push_back({R.Block, Frame, FTempoMap.FrameToTick(static_cast<double>(Frame), FSampleRate), R.Status,
                    R.Data1, R.Data2});
  }
}

TMidiFile TRender::OutputFile() const {
  TMidiFile File;
  File.Format = 0;
  File.Division = FInput.Division;
  // The input's tempo map is copied, so output ticks mean the same time as input ticks.
  File.Tempos = FInput.Tempos;
  for (const TRenderedEvent& E : FOut)
    if (E.Status >= 0x80 && E.Status < 0xF0) File.Events.push_back({E.Tick, E.Status, E.Data1, E.Data2});
  return File;
}

// A full output buffer means the plug-in overwrote events: the file would be quietly wrong.
void TRender::CheckNothingLost() const {
  size_t Run = 0;
  for (size_t i = 0; i < FOut.size(); ++i) {
    // Counts consecutive output events from the same block, relying on FOut being in the order
    // received.
    Run = (i > 0 && FOut[i].Block == FOut[i - 1].Block) ? Run + 1 : 1;
    if (Run >= kMaxEventsPerBlock)
      throw std::runtime_error("the plug-in sent " + std::to_string(kMaxEventsPerBlock) +
                               " events in one block near tick " + std::to_string(FOut[i].Tick) +
                               " and may have lost some; try a smaller --block");
  }
}
