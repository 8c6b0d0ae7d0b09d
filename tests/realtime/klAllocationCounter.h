// Counts the heap allocations and frees that a thread makes while it is inside one of the
// plug-in's processing calls, and nothing else: the host's own work and other threads are not
// counted.
//
// Plain builds replace the global operator new and delete (every form) and the malloc family;
// the program exports them, so a plug-in library loaded by path allocates through them too.
// Sanitizer builds cannot replace malloc under the sanitizer's interceptors, so there the
// sanitizer allocator's own hooks count, which see malloc and new alike.
#pragma once
#include <cstdint>

struct TAllocationCounts {
  uint64_t Allocations = 0;
  uint64_t Frees = 0;
};

// All threads' counts since the last reset.
TAllocationCounts CountedAllocations();
void ResetAllocationCounts();
// How this build sees allocations, for failure messages.
const char* AllocationCountingMethod();

// Marks the running thread as inside a processing call while it lives; scopes nest.
class TAudioCallScope {
public:
  TAudioCallScope();
  ~TAudioCallScope();
  TAudioCallScope(const TAudioCallScope&) = delete;
  TAudioCallScope& operator=(const TAudioCallScope&) = delete;

private:
  int FSaved;
};

// Suspends counting while the plug-in calls back into the host from a processing call.
class THostCallScope {
public:
  THostCallScope();
  ~THostCallScope();
  THostCallScope(const THostCallScope&) = delete;
  THostCallScope& operator=(const THostCallScope&) = delete;

private:
  int FSaved;
};
