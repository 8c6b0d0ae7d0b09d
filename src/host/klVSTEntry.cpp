/*
 * Creates modules through a factory and keeps a mutex-guarded list of the live instances.
 * CreateVSTModule runs Prepare, SetEngineHost and Create in that order, then records the module,
 * and any exception along the way yields null. UnregisterVSTModule and VSTModuleCount use the same
 * lock.
 */
#include "klVSTEntry.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The library's instances. Only entry and close touch it, never the audio thread.
struct TModuleList {
  std::mutex Lock;
  std::vector<TVSTModule*> Items;
};

TModuleList& Modules() {
  // A function-local static is built on the first call, so the list exists whichever entry point
  // runs first.
  static TModuleList List;
  return List;
}

void RegisterVSTModule(TVSTModule* Module) {
  TModuleList& List = Modules();
  std::lock_guard<std::mutex> Guard(List.Lock);
  List.Items.push_back(Module);
}

}  // namespace

TVSTModule* CreateVSTModule(IEngineHost* Host, TVSTModuleFactory Factory) {
  if (!Factory) return nullptr;
  try {
    std::unique_ptr<TVSTModule> Module(Factory());
    if (!Module) return nullptr;
    Module->Prepare();
    Module->SetEngineHost(Host);
    Module->Create();
    try {
      RegisterVSTModule(Module.get());
    } catch (...) {
      Module->VSTModuleDestroy();
      throw;
    }
    // The caller owns the module only once it is recorded; on any earlier exception the unique_ptr
    // frees it.
    return Module.release();
  } catch (...) {
    return nullptr;
  }
}

void CloseVSTModule(TVSTModule* Module) {
  if (Module) Module->Destroy();
}

void UnregisterVSTModule(TVSTModule* Module) {
  TModuleList& List = Modules();
  std::lock_guard<std::mutex> Guard(List.Lock);
  auto Found = std::find(List.Items.begin(), List.Items.end(), Module);
  // Only the first match is erased, and a module that is not in the list changes nothing.
  if (Found != List.Items.end()) List.Items.erase(Found);
}

std::size_t VSTModuleCount() {
  TModuleList& List = Modules();
  std::lock_guard<std::mutex> Guard(List.Lock);
  return List.Items.size();
}
