// A row's chord learned by playing it: while a row is learned, keys go through unchanged, the keys
// held together are collected, and the chord is handed to the editor once they are all up.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "klBlockPort.h"
#include "klChordCollector.h"

class TChordLearner {
public:
  // [audio] Called with a chord collected for Row in learn Turn, to carry it to [ui].
  using THandOver = std::function<void(int Row, uint32_t Turn, const TNoteSet& Notes)>;

  TChordLearner(TBlockPort& Port, THandOver HandOver)  // [ui] with the module
      : FPort(Port), FHandOver(std::move(HandOver)) {}

  // [ui] Keys played from now on pass through and the keys held together become Row's chord; -1
  // ends learning.
  void Learn(int Row, int RowCount);
  int Row() const { return FRow.load(std::memory_order_acquire); }  // [any] the row learned, -1 none
  // [ui] A chord handed over for Row in Turn: true when it belongs to the learn still running,
  // which then ends; a chord of a learn that has ended since, or been replaced, is dropped.
  bool TakeLearned(int Row, uint32_t Turn);

  // [audio] While a row's chord is learned, a key goes through unchanged and is collected: true.
  bool CollectKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
    if (FRow.load(std::memory_order_acquire) < 0) [[likely]]
      return false;
    return Collect(Channel, Key, Velocity, Delta);
  }
  // [audio] The key-up of a key that went through unchanged goes through too: true.
  bool ReleasePassedKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
    if (FPassedChannels == 0) [[likely]]
      return false;
    return ReleasePassed(Channel, Key, Velocity, Delta);
  }
  // [audio] At a stop: a note-off for every key that went through, in Room records at most.
  void SendPassedKeysOff(int& Room);

private:
  bool Collect(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta);
  bool ReleasePassed(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta);

  TBlockPort& FPort;
  THandOver FHandOver;
  // The row and the learn it belongs to, set on [ui]; collected on [audio].
  std::atomic<int32_t> FRow{-1};
  std::atomic<uint32_t> FTurn{0};
  uint32_t FCollectingTurn = 0;  // [audio]
  bool FCollected = true;        // [audio] the turn's chord has been handed over
  TChordCollector FCollector;    // [audio]
  // [audio] Keys that went through unchanged, per channel, waiting for their key-ups.
  TNoteSet FPassedKeys[16];
  uint16_t FPassedChannels = 0;  // [audio] a bit for each channel with keys waiting
};
