// A long random performance played into a test host block by block (keys and chords, switch
// keys, controllers and other channel messages, transport starts, stops and jumps, blocks of
// random sizes), and the checks of what the plug-in sent back.
#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "klTestHost.h"

class TPerformance {
public:
  // Keys come from 36..83 so that only the switch keys fall in the octave switch (84..95).
  TPerformance(TTestHost& Host, uint32_t Seed);

  void Play(int Blocks);
  // Releases every key and keeps the transport stopped long enough for every delayed note-off to
  // go out.
  void Finish();

  // Checks over everything received since the performance began; each says what is wrong, or
  // gives "" when all is well.
  std::string HangingNotes() const;
  std::string OffsetsOutsideTheirBlocks() const;
  std::string LostControllers() const;
  std::string ExtraHandOvers() const;  // more than one audioMasterProcessEvents call in a block

private:
  struct TBlock {
    int32_t Frames;
    bool AfterJump;  // the time line did not continue from the previous block
  };

  void RunBlock(std::vector<TVstMidiEvent> Events, int32_t Frames, bool AfterJump);
  bool MoveTransport(std::vector<TVstMidiEvent>& Events);
  void IncomingEvents(std::vector<TVstMidiEvent>& Events, int32_t Frames);
  void AddRandomEvent(std::vector<TVstMidiEvent>& Events, int32_t Delta);
  void ReleaseEveryKey(std::vector<TVstMidiEvent>& Events);
  std::vector<const TTestHost::TReceived*> ReceivedSinceStart() const;
  int Uniform(int Low, int High);
  bool Chance(double P);

  TTestHost& FHost;
  std::mt19937 FRandom;
  int64_t FFirstBlock;
  std::map<int64_t, TBlock> FBlocks;  // by the host's block index
  std::bitset<128> FPressed;           // playing keys pressed since every key was last released
  int32_t FHeldKey = -1;
  double FUntilNextEvent = 0;  // samples
  int64_t FControllers = 0;    // control changes played
};
