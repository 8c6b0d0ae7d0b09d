#include "klChordLearner.h"

void TChordLearner::Learn(int Row, int RowCount) {
  // The turn first: the audio side that sees the new row sees its turn too.
  FTurn.fetch_add(1, std::memory_order_acq_rel);
  FRow.store(Row >= 0 && Row < RowCount ? Row : -1, std::memory_order_release);
}

bool TChordLearner::TakeLearned(int Row, uint32_t Turn) {
  if (Turn != FTurn.load(std::memory_order_acquire) || Row != this->Row()) return false;
  FRow.store(-1, std::memory_order_release);
  return true;
}

bool TChordLearner::Collect(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
  const uint32_t Turn = FTurn.load(std::memory_order_acquire);
  if (Turn != FCollectingTurn) {
    FCollectingTurn = Turn;
    FCollector.Reset();
    FCollected = false;
  }
  if (FCollected) return false;  // handed over; the editor ends learning at its next idle
  // The player hears what is played, as played.
  FPort.NoteOn(Channel, Key, Velocity, Delta);
  FPassedKeys[Channel].Add(Key);
  FPassedChannels |= static_cast<uint16_t>(1u << Channel);
  FCollector.NoteOn(Key);
  return true;
}

bool TChordLearner::ReleasePassed(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
  // As for a chord's key, the key-up's channel is not compared: it ends the key on the channel the
  // key went through on, its own first.
  int32_t On = FPassedKeys[Channel].Has(Key) ? Channel : -1;
  for (int32_t C = 0; C < 16 && On < 0; ++C)
    if (FPassedKeys[C].Has(Key)) On = C;
  if (On < 0) return false;
  FPassedKeys[On].Remove(Key);
  if (FPassedKeys[On].Empty()) FPassedChannels &= static_cast<uint16_t>(~(1u << On));
  FPort.NoteOff(On, Key, Velocity, Delta);
  const int32_t Row = FRow.load(std::memory_order_acquire);
  const uint32_t Turn = FTurn.load(std::memory_order_acquire);
  if (Row >= 0 && Turn == FCollectingTurn && !FCollected && FCollector.NoteOff(Key)) {
    FCollected = true;
    FHandOver(Row, Turn, FCollector.Chord());
  }
  return true;
}

void TChordLearner::SendPassedKeysOff(int& Room) {
  for (int32_t Channel = 0; Channel < 16 && FPassedChannels != 0; ++Channel) {
    TNoteSet& Keys = FPassedKeys[Channel];
    for (int32_t Key = 0; Key < 128 && Room > 0 && !Keys.Empty(); ++Key) {
      if (!Keys.Has(Key)) continue;
      FPort.NoteOff(Channel, Key, 0, 0);
      Keys.Remove(Key);
      --Room;
    }
    if (Keys.Empty()) FPassedChannels &= static_cast<uint16_t>(~(1u << Channel));
  }
  // For learning too the keys are up now: a chord being learned is collected afresh from the next
  // key, not left waiting for key-ups that end nothing.
  FCollector.Reset();
}
