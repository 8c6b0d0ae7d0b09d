/*
 * Counts heap allocations and frees only while the calling thread's thread-local flag is set.
 * TAudioCallScope sets it and THostCallScope clears it, each restoring the previous value when it
 * ends. Counts go into two process-wide relaxed atomics that CountedAllocations reads and
 * ResetAllocationCounts zeroes. Sanitizer builds feed the counters from the sanitizer allocator's
 * malloc and free hooks. Other builds replace the malloc family and every operator new and delete
 * form, count, and then forward to glibc's __libc_ entry points.
 */
#include "klAllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set for GCC's address or thread sanitizer macros, or for Clang's __has_feature checks below; it
// picks the hook path over replacing malloc.
#define KL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KL_SANITIZED 1
#endif
#endif

namespace {

// Constant-initialised, so reading it inside malloc never allocates.
thread_local int GInsideAudioCall = 0;
// Relaxed ordering is enough because only the totals are read, after the counted work has
// finished.
std::atomic<uint64_t> GAllocations{0};
std::atomic<uint64_t> GFrees{0};

void CountAllocation() {
  if (GInsideAudioCall) GAllocations.fetch_add(1, std::memory_order_relaxed);
}

// A null pointer is not counted, since freeing null releases nothing.
void CountFree(const volatile void* P) {
  if (P && GInsideAudioCall) GFrees.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The two counters are loaded one after the other, so the pair is not a single snapshot if other
// threads are still allocating.
TAllocationCounts CountedAllocations() {
  return {GAllocations.load(std::memory_order_relaxed), GFrees.load(std::memory_order_relaxed)};
}

void ResetAllocationCounts() {
  GAllocations.store(0);
  GFrees.store(0);
}

// Saving the previous flag lets scopes nest: an audio scope inside a host scope inside an audio
// scope puts the flag back to 1, then 0, then 1 as each one ends.
TAudioCallScope::TAudioCallScope() : FSaved(GInsideAudioCall) { GInsideAudioCall = 1; }
TAudioCallScope::~TAudioCallScope() { GInsideAudioCall = FSaved; }
THostCallScope::THostCallScope() : FSaved(GInsideAudioCall) { GInsideAudioCall = 0; }
THostCallScope::~THostCallScope() { GInsideAudioCall = FSaved; }

#if defined(KL_SANITIZED)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*MallocHook)(const volatile void*, size_t),
                                                         void (*FreeHook)(const volatile void*));

namespace {
void OnMalloc(const volatile void*, size_t) { CountAllocation(); }
void OnFree(const volatile void* P) { CountFree(P); }
// The hooks are installed during this file's static initialisation. A zero result from the install
// call means the sanitizer refused them, and AllocationCountingMethod reports that.
const bool GHooksInstalled = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
}  // namespace

const char* AllocationCountingMethod() {
  return GHooksInstalled ? "the sanitizer allocator's hooks" : "nothing (the sanitizer refused the hooks)";
}

#else

// glibc's own allocator under its exported second names, so the replacements can forward to it.
extern "C" {
// The replacements below call these glibc entry points directly, not malloc, so calling through to
// the allocator does not come back into the replacements.
void* __libc_malloc(size_t Size);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* P, size_t Size);
void* __libc_memalign(size_t Alignment, size_t Size);
void __libc_free(void* P);
}

#define KL_REPLACEMENT __attribute__((visibility("default")))

const char* AllocationCountingMethod() { return "replaced operator new/delete and malloc family"; }

// ---- the malloc family -------------------------------------------------------------------

extern "C" {

// Every call is counted, including zero-size requests.
KL_REPLACEMENT void* malloc(size_t Size) noexcept {
  CountAllocation();
  return __libc_malloc(Size);
}

KL_REPLACEMENT void* calloc(size_t Count, size_t Size) noexcept {
  CountAllocation();
  return __libc_calloc(Count, Size);
}

// A reallocation both frees and allocates.
KL_REPLACEMENT void* realloc(void* P, size_t Size) noexcept {
  // With a null P only the allocation is counted, because CountFree skips null.
  CountFree(P);
  CountAllocation();
  return __libc_realloc(P, Size);
}

KL_REPLACEMENT void* memalign(size_t Alignment, size_t Size) noexcept {
  CountAllocation();
  return __libc_memalign(Alignment, Size);
}

KL_REPLACEMENT void* aligned_alloc(size_t Alignment, size_t Size) noexcept {
  CountAllocation();
  return __libc_memalign(Alignment, Size);
}

KL_REPLACEMENT int posix_memalign(void** Out, size_t Alignment, size_t Size) noexcept {
  // An alignment that is not a power of two, or is smaller than a pointer, returns EINVAL without
  // counting anything. For example, 8 and 16 pass on a 64-bit build, while 4 and 24 fail.
  if (Alignment < sizeof(void*) || (Alignment & (Alignment - 1)) != 0) return EINVAL;
  CountAllocation();
  void* P = __libc_memalign(Alignment, Size);
  // On failure the attempt is already counted and *Out is left unchanged.
  if (!P) return ENOMEM;
  *Out = P;
  return 0;
}

KL_REPLACEMENT void free(void* P) noexcept {
  CountFree(P);
  __libc_free(P);
}

}  // extern "C"

// ---- operator new and delete, every form -------------------------------------------------

namespace {

// A zero size becomes 1, so new never asks the allocator for zero bytes.
void* Allocate(size_t Size) {
  CountAllocation();
  return __libc_malloc(Size ? Size : 1);
}

void* AllocateAligned(size_t Size, std::align_val_t Alignment) {
  CountAllocation();
  return __libc_memalign(static_cast<size_t>(Alignment), Size ? Size : 1);
}

void Release(void* P) {
  CountFree(P);
  __libc_free(P);
}

// Only the throwing forms go through here. The nothrow forms return the allocator's null
// unchanged.
void* OrThrow(void* P) {
  if (!P) throw std::bad_alloc();
  return P;
}

}  // namespace

KL_REPLACEMENT void* operator new(size_t Size) { return OrThrow(Allocate(Size)); }
KL_REPLACEMENT void* operator new[](size_t Size) { return OrThrow(Allocate(Size)); }
KL_REPLACEMENT void* operator new(size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
KL_REPLACEMENT void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
KL_REPLACEMENT void* operator new(size_t Size, std::align_val_t A) { return OrThrow(AllocateAligned(Size, A)); }
KL_REPLACEMENT void* operator new[](size_t Size, std::align_val_t A) { return OrThrow(AllocateAligned(Size, A)); }
KL_REPLACEMENT void* operator new(size_t Size, std::align_val_t A, const std::nothrow_t&) noexcept {
  return AllocateAligned(Size, A);
}
KL_REPLACEMENT void* operator new[](size_t Size, std::align_val_t A, const std::nothrow_t&) noexcept {
  return AllocateAligned(Size, A);
}

// Every delete form ignores its size and alignment and goes to __libc_free, which also releases
// the memalign blocks from the aligned forms.
KL_REPLACEMENT void operator delete(void* P) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P) noexcept { Release(P); }
KL_REPLACEMENT void operator delete(void* P, size_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P, size_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete(void* P, const std::nothrow_t&) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P, const std::nothrow_t&) noexcept { Release(P); }
KL_REPLACEMENT void operator delete(void* P, std::align_val_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P, std::align_val_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete(void* P, size_t, std::align_val_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P, size_t, std::align_val_t) noexcept { Release(P); }
KL_REPLACEMENT void operator delete(void* P, std::align_val_t, const std::nothrow_t&) noexcept { Release(P); }
KL_REPLACEMENT void operator delete[](void* P, std::align_val_t, const std::nothrow_t&) noexcept { Release(P); }

#endif
