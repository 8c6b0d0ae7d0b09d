// A timer on the platform's clock, fired from the idle calls; never from another thread.
#pragma once
#include <cstdint>
#include <functional>

class TWidget;

class TTimer {
public:
  TTimer() = default;
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  int Interval() const { return FInterval; }
  void SetInterval(int Ms);
  bool Enabled() const { return FEnabled; }
  // Starting (again) counts the interval from now.
  void SetEnabled(bool On);
  std::function<void(TTimer* Sender)> OnTimer;

private:
  friend class TDesktop;
  int FInterval = 1000;
  bool FEnabled = false;
  uint64_t FDue = 0;
};
