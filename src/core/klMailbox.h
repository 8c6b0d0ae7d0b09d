// Lock-free single-producer hand-over of small plain messages from [audio] to [ui].
#pragma once
#include <array>
#include <atomic>
#include <cstddef>

template <class T, size_t N>
class TMailbox {
  static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

public:
  // [audio] False when the box is full; the message is then dropped.
  bool Post(const T& Message) {
    size_t Head = FHead.load(std::memory_order_relaxed);
    if (Head - FTail.load(std::memory_order_acquire) >= N) return false;
    FSlots[Head & (N - 1)] = Message;
    FHead.store(Head + 1, std::memory_order_release);
    return true;
  }

  // The consumer's cheap look before it drains.
  bool Empty() const { return FTail.load(std::memory_order_relaxed) == FHead.load(std::memory_order_acquire); }

  // [ui] One consumer at a time; another caller draining at the same moment gets nothing.
  template <class F>
  void Drain(F&& Handle) {
    bool Expected = false;
    if (!FDraining.compare_exchange_strong(Expected, true, std::memory_order_acquire)) return;
    size_t Tail = FTail.load(std::memory_order_relaxed);
    while (Tail != FHead.load(std::memory_order_acquire)) {
      T Message = FSlots[Tail & (N - 1)];
      FTail.store(++Tail, std::memory_order_release);
      Handle(Message);
    }
    FDraining.store(false, std::memory_order_release);
  }

private:
  std::array<T, N> FSlots{};
  std::atomic<size_t> FHead{0};
  std::atomic<size_t> FTail{0};
  std::atomic<bool> FDraining{false};
};
