// A variable set for a scope: the value it had comes back however the scope ends.
#pragma once
#include <utility>

template <class T>
class TScopedValue {
public:
  TScopedValue(T& Target, T Value) : FTarget(Target), FOld(std::exchange(Target, std::move(Value))) {}
  ~TScopedValue() { FTarget = std::move(FOld); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

private:
  T& FTarget;
  T FOld;
};
