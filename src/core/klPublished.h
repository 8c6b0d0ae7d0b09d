// Data that [ui] rewrites while [audio] reads it, published whole: the writer builds a new
// version apart and swaps one pointer; old versions are freed on the writer's side only, once
// the reader can no longer hold them.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Counts the reader's passes: odd while [audio] is inside a call that may read published data.
class TReadEpoch {
public:
  void Enter() { FValue.fetch_add(1, std::memory_order_seq_cst); }  // [audio]
  // [audio] Only the reader writes the counter, so leaving needs no read-modify-write.
  void Leave() { FValue.store(FValue.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  uint64_t Now() const { return FValue.load(std::memory_order_seq_cst); }  // [any]

private:
  std::atomic<uint64_t> FValue{0};
};

// Brackets one [audio] call.
class TReadEpochScope {
public:
  explicit TReadEpochScope(TReadEpoch& E) : FEpoch(E) { FEpoch.Enter(); }
  ~TReadEpochScope() { FEpoch.Leave(); }
  TReadEpochScope(const TReadEpochScope&) = delete;
  TReadEpochScope& operator=(const TReadEpochScope&) = delete;

private:
  TReadEpoch& FEpoch;
};

template <class T>
class TPublished {
public:
  explicit TPublished(std::unique_ptr<T> Initial, const TReadEpoch* Epoch = nullptr)
      : FEpoch(Epoch), FCurrent(Initial.release()) {}
  ~TPublished() {
    delete FCurrent.load();
    for (auto& R : FRetired) delete R.first;
  }
  TPublished(const TPublished&) = delete;
  TPublished& operator=(const TPublished&) = delete;

  void SetEpoch(const TReadEpoch* Epoch) { FEpoch = Epoch; }

  // [any] The current version; valid on [audio] until the end of the current call.
  const T& Read() const { return *FCurrent.load(std::memory_order_seq_cst); }

  // [ui] Makes a new version current and retires the old one.
  void Publish(std::unique_ptr<T> Next) {
    T* Old = FCurrent.exchange(Next.release(), std::memory_order_seq_cst);
    FRetired.emplace_back(Old, FEpoch ? FEpoch->Now() : 0);
    Reclaim();
  }

  // [ui] Frees retired versions that no reader can still hold.
  void Reclaim() {
    uint64_t Now = FEpoch ? FEpoch->Now() : 0;
    size_t Kept = 0;
    for (auto& R : FRetired) {
      bool ReaderWasOutside = (R.second & 1) == 0;
      if (!FEpoch || ReaderWasOutside || Now > R.second)
        delete R.first;
      else
        FRetired[Kept++] = R;
    }
    FRetired.resize(Kept);
  }

private:
  const TReadEpoch* FEpoch;
  std::atomic<T*> FCurrent;
  std::vector<std::pair<T*, uint64_t>> FRetired;
};
