// Data that writers rewrite while [audio] reads it, published whole: the writer builds a new
// version apart and swaps one pointer; old versions are freed on the writers' side only, once
// the reader can no longer hold them.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Tells the writer which versions the reader can no longer hold. Each publication advances a
// generation; at the start of every call the reader records the generation it has seen. A version
// retired at generation G is safe to free once the reader has started a call after seeing G: all
// of its earlier reads happen before that record. No read-modify-write or fence on the reader's side.
class TReadEpoch {
public:
  // [audio] At the start of every call that may read published data.
  void Enter() { FSeen.store(FGeneration.load(std::memory_order_acquire), std::memory_order_release); }
  void Leave() {}  // [audio]
  uint64_t Advance() const { return FGeneration.fetch_add(1, std::memory_order_acq_rel) + 1; }  // [any] writer
  uint64_t Seen() const { return FSeen.load(std::memory_order_acquire); }                  // [any]

private:
  mutable std::atomic<uint64_t> FGeneration{0};  // advanced by writers holding a const view
  std::atomic<uint64_t> FSeen{0};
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

  // [audio] The current version, valid until the end of the current call; elsewhere only while
  // the caller keeps the writers out.
  const T& Read() const { return *FCurrent.load(std::memory_order_acquire); }

  // Writer side from here on: one writer at a time, which the owner makes sure of with a mutex.
  // Makes a new version current and retires the old one.
  void Publish(std::unique_ptr<T> Next) {
    T* Old = FCurrent.exchange(Next.release(), std::memory_order_acq_rel);
    FRetired.emplace_back(Old, FEpoch ? FEpoch->Advance() : 0);
    Reclaim();
  }

  // Frees retired versions that no reader can still hold.
  void Reclaim() {
    uint64_t Seen = FEpoch ? FEpoch->Seen() : 0;
    size_t Kept = 0;
    for (auto& R : FRetired) {
      if (!FEpoch || R.second <= Seen)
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
