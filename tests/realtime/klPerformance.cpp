/*
 * Drives a test host with a seeded random performance: variable block sizes, transport starts,
 * stops and jumps, and MIDI events spaced by exponential gaps. Each block's frame count and jump
 * flag are recorded by host block index. Finish releases every key, stops the transport and runs
 * enough silent blocks for delayed output to drain. The check methods then look only at output
 * from blocks since construction. Each returns an empty string when the check passes, or else a
 * description of the failure.
 */
#include "klPerformance.h"

#include <set>
#include <utility>

namespace {

// Played keys range from 36 to 83. Switch keys are the twelve from 84 up.
constexpr int kLowestKey = 36;
constexpr int kHighestKey = 83;
constexpr int kFirstSwitchKey = 84;
constexpr double kMeanEventGap = 3000;   // samples: about 15 incoming events a second
constexpr double kTenSeconds = 441000;   // samples
// 97020 samples, which is 190 blocks of 512 in Finish.
constexpr double kFinishFrames = 2.2 * 44100;  // longer than the longest end delay and its random

uint8_t Status(uint8_t Kind, int Channel) { return static_cast<uint8_t>(Kind | (Channel & 0x0F)); }

bool IsNoteOn(const TTestHost::TReceived& R) { return (R.Status & 0xF0) == 0x90 && R.Data2 > 0; }
bool IsNoteOff(const TTestHost::TReceived& R) {
  return (R.Status & 0xF0) == 0x80 || ((R.Status & 0xF0) == 0x90 && R.Data2 == 0);
}

}  // namespace

TPerformance::TPerformance(TTestHost& Host, uint32_t Seed)
    : FHost(Host), FRandom(Seed), FFirstBlock(Host.BlockIndex) {}

int TPerformance::Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }

bool TPerformance::Chance(double P) { return std::bernoulli_distribution(P)(FRandom); }

// ---- playing ------------------------------------------------------------------------------

void TPerformance::Play(int Blocks) {
  for (int i = 0; i < Blocks; ++i) {
    // Block sizes vary from 32 to 1024 frames, so event offsets land in blocks of many different
    // lengths.
    int32_t Frames = Uniform(32, 1024);
    std::vector<TVstMidiEvent> Events;
    bool AfterJump = MoveTransport(Events);
    IncomingEvents(Events, Frames);
    RunBlock(std::move(Events), Frames, AfterJump);
  }
}

void TPerformance::Finish() {
  std::vector<TVstMidiEvent> Events;
  ReleaseEveryKey(Events);
  FHost.Transport.Playing = false;
  for (double Done = 0; Done < kFinishFrames; Done += 512) {
    // The key-offs go into the first block only. Clearing the moved-from vector leaves it empty
    // for the blocks that follow.
    RunBlock(std::move(Events), 512, false);
    Events.clear();
  }
}

void TPerformance::RunBlock(std::vector<TVstMidiEvent> Events, int32_t Frames, bool AfterJump) {
  FBlocks[FHost.BlockIndex] = TBlock{Frames, AfterJump};
  FHost.ProcessBlock(Events, Frames);
}

// Half the stops come with keys held: the stop sends their chords off, and their key-ups later
// send nothing.
bool TPerformance::MoveTransport(std::vector<TVstMidiEvent>& Events) {
  TTestHost::TTransport& T = FHost.Transport;
  if (!T.Playing) {
    // While stopped there is a 0.6% chance per block to start, at a random position within the
    // first twenty seconds. A start counts as a jump.
    if (!Chance(0.006)) return false;
    T.Playing = true;
    T.SamplePos = Uniform(0, static_cast<int>(2 * kTenSeconds));
    return true;
  }
  // While playing there is a 0.4% chance per block to stop. Otherwise there is a 0.6% chance to
  // jump to any position from zero to ten seconds past the current one.
  if (Chance(0.004)) {
    if (Chance(0.5)) ReleaseEveryKey(Events);
    T.Playing = false;
    return false;
  }
  if (!Chance(0.006)) return false;
  T.SamplePos = Uniform(0, static_cast<int>(T.SamplePos + kTenSeconds));  // a loop back, or a skip ahead
  return true;
}

void TPerformance::IncomingEvents(std::vector<TVstMidiEvent>& Events, int32_t Frames) {
  // The gap carries over between blocks. For example, with 100 left and 512 frames, an event lands
  // at offset 100; if the next gap is 3000, the total reaches 3100 and 2588 carries into the next
  // block.
  while (FUntilNextEvent < Frames) {
    AddRandomEvent(Events, static_cast<int32_t>(FUntilNextEvent));
    FUntilNextEvent += std::exponential_distribution<double>(1 / kMeanEventGap)(FRandom);
  }
  FUntilNextEvent -= Frames;
}

void TPerformance::AddRandomEvent(std::vector<TVstMidiEvent>& Events, int32_t Delta) {
  const int Channel = Uniform(0, 3);
  const int Roll = Uniform(0, 99);
  // Roll 0 to 39 plays a note-on, 40 to 69 a release, 70 to 77 a switch-key tap, 78 to 91 a
  // control change, and the rest other message kinds.
  if (Roll < 40) {
    FHeldKey = Uniform(kLowestKey, kHighestKey);
    // Keys stay marked here until ReleaseEveryKey, even after a release event, so that method also
    // sends offs for keys already released.
    FPressed.set(static_cast<size_t>(FHeldKey));
    Events.push_back(TTestHost::Midi(Status(0x90, Channel), static_cast<uint8_t>(FHeldKey),
                                     static_cast<uint8_t>(Uniform(1, 127)), Delta));
  } else if (Roll < 70) {
    // Mostly the held key, sometimes any other, as note-off or as note-on with velocity 0.
    int Key = (FHeldKey >= 0 && Roll < 62) ? FHeldKey : Uniform(kLowestKey, kHighestKey);
    // The held key is forgotten once released, so later releases pick random keys until the next
    // note-on.
    if (Key == FHeldKey) FHeldKey = -1;
    bool AsNoteOn = Chance(0.5);
    Events.push_back(TTestHost::Midi(Status(AsNoteOn ? 0x90 : 0x80, Channel), static_cast<uint8_t>(Key),
                                     AsNoteOn ? 0 : 64, Delta));
  } else if (Roll < 78) {
    uint8_t Switch = static_cast<uint8_t>(kFirstSwitchKey + Uniform(0, 11));
    Events.push_back(TTestHost::Midi(Status(0x90, Channel), Switch, 100, Delta));
    Events.push_back(TTestHost::Midi(Status(0x80, Channel), Switch, 0, Delta));
  } else if (Roll < 92) {
    // Every control change sent is counted, for LostControllers to compare against what comes out.
    ++FControllers;
    Events.push_back(TTestHost::Midi(Status(0xB0, Channel), static_cast<uint8_t>(Uniform(0, 127)),
                                     static_cast<uint8_t>(Uniform(0, 127)), Delta));
  } else {
    static const uint8_t kOthers[] = {0xA0, 0xC0, 0xD0, 0xE0, 0xF0};
    uint8_t Kind = kOthers[Uniform(0, 4)];
    uint8_t S = Kind == 0xF0 ? 0xF8 : Status(Kind, Channel);  // a clock tick is dropped
    Events.push_back(TTestHost::Midi(S, static_cast<uint8_t>(Uniform(0, 127)), static_cast<uint8_t>(Uniform(0, 127)),
                                     Delta));
  }
}

void TPerformance::ReleaseEveryKey(std::vector<TVstMidiEvent>& Events) {
  std::vector<TVstMidiEvent> Offs;
  for (int Key = 0; Key < 128; ++Key)
    if (FPressed.test(static_cast<size_t>(Key))) Offs.push_back(TTestHost::Midi(0x80, static_cast<uint8_t>(Key), 0, 0));
  Events.insert(Events.begin(), Offs.begin(), Offs.end());
  FPressed.reset();
  FHeldKey = -1;
}

// ---- checks ------------------------------------------------------------------------------

std::vector<const TTestHost::TReceived*> TPerformance::ReceivedSinceStart() const {
  std::vector<const TTestHost::TReceived*> Out;
  for (const TTestHost::TReceived& R : FHost.Received)
    if (R.Block >= FFirstBlock) Out.push_back(&R);
  return Out;
}

std::string TPerformance::HangingNotes() const {
  // The map is ordered, so hanging notes are listed by channel and then by note.
  std::map<std::pair<int, int>, bool> Sounding;  // (channel, note) -> last event was a note-on
  for (const TTestHost::TReceived* R : ReceivedSinceStart())
    if (IsNoteOn(*R) || IsNoteOff(*R)) Sounding[{R->Status & 0x0F, R->Data1}] = IsNoteOn(*R);
  std::string Out;
  for (const auto& [Key, On] : Sounding)
    if (On) Out += " ch" + std::to_string(Key.first) + "/" + std::to_string(Key.second);
  return Out.empty() ? "" : "notes without a later note-off:" + Out;
}

// Offset n is due in a block of n frames; a negative offset only follows a jump of the time line.
std::string TPerformance::OffsetsOutsideTheirBlocks() const {
  std::string Out;
  for (const TTestHost::TReceived* R : ReceivedSinceStart()) {
    // at() requires every received event's block to have been recorded by RunBlock.
    const TBlock& B = FBlocks.at(R->Block);
    if (R->DeltaFrames > B.Frames || (R->DeltaFrames < 0 && !B.AfterJump))
      Out += " block " + std::to_string(R->Block) + " (" + std::to_string(B.Frames) + " frames): offset " +
             std::to_string(R->DeltaFrames) + ";";
  }
  return Out.empty() ? "" : "offsets outside their blocks:" + Out;
}

std::string TPerformance::LostControllers() const {
  int64_t Out = 0;
  for (const TTestHost::TReceived* R : ReceivedSinceStart())
    if ((R->Status & 0xF0) == 0xB0) ++Out;
  // The counts must match exactly. A control change that is dropped, or one that is passed on
  // twice, both fail.
  if (Out == FControllers) return "";
  return std::to_string(FControllers) + " control changes played, " + std::to_string(Out) + " passed on";
}

std::string TPerformance::ExtraHandOvers() const {
  std::set<int64_t> Blocks;
  // Every received event is considered here, not only those since construction, because
  // ProcessEventsCalls covers the host's whole run. Each audioMasterProcessEvents call should
  // serve exactly one block that produced output.
  for (const TTestHost::TReceived& R : FHost.Received) Blocks.insert(R.Block);
  if (static_cast<size_t>(FHost.ProcessEventsCalls) == Blocks.size()) return "";
  return std::to_string(FHost.ProcessEventsCalls) + " audioMasterProcessEvents calls for " +
         std::to_string(Blocks.size()) + " blocks with output";
}
