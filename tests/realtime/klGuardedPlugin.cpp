/*
 * Wraps a plug-in entry point so that one global record holds the real entry, the host callback
 * and the plug-in's original dispatcher and processReplacing. GuardedEntry must run first to store
 * the real entry. Opening through the returned entry passes GuardedHost to the plug-in and then
 * swaps the effect record's two processing pointers for counting wrappers.
 */
#include "klGuardedPlugin.h"

#include <atomic>

#include "klAllocationCounter.h"

namespace {

struct TGuarded {
  TVstEntry Entry = nullptr;
  TVstHostCallback Host = nullptr;
  TVstDispatcher Dispatcher = nullptr;
  TVstProcess ProcessReplacing = nullptr;
  std::atomic<int64_t> Automations{0};
};
TGuarded GGuarded;

intptr_t KLVST_CALL GuardedHost(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                float Opt) {
  THostCallScope Outside;
  // Automation notices stop here and are counted. The real host never sees them.
  if (Opcode == vst::audioMasterAutomate) {
    GGuarded.Automations.fetch_add(1, std::memory_order_relaxed);
    return 1;
  }
  return GGuarded.Host(Effect, Opcode, Index, Value, Ptr, Opt);
}

intptr_t KLVST_CALL GuardedDispatcher(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                      float Opt) {
  // Only effProcessEvents among dispatcher opcodes counts as audio-side work.
  if (Opcode != vst::effProcessEvents) return GGuarded.Dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
  TAudioCallScope Inside;
  return GGuarded.Dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
}

void KLVST_CALL GuardedProcessReplacing(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t Frames) {
  TAudioCallScope Inside;
  GGuarded.ProcessReplacing(Effect, Inputs, Outputs, Frames);
}

TVstEffect* KLVST_CALL OpenGuarded(TVstHostCallback Host) {
  GGuarded.Host = Host;
  // The automation count starts again with each open.
  GGuarded.Automations.store(0);
  TVstEffect* Effect = GGuarded.Entry(&GuardedHost);
  if (!Effect) return nullptr;
  GGuarded.Dispatcher = Effect->dispatcher;
  GGuarded.ProcessReplacing = Effect->processReplacing;
  // The originals are saved just above, before they are replaced, so the wrappers can forward to
  // them.
  Effect->dispatcher = &GuardedDispatcher;
  Effect->processReplacing = &GuardedProcessReplacing;
  return Effect;
}

}  // namespace

TVstEntry GuardedEntry(TVstEntry Real) {
  GGuarded.Entry = Real;
  return &OpenGuarded;
}

int64_t GuardedAutomations() { return GGuarded.Automations.load(std::memory_order_relaxed); }
