#include "klWinampDsp.h"

#include <atomic>

namespace {

// Writable, as hosts write into both records (and one moves the description pointer).
char GHeaderDescription[] = "Harmolo";
char GModuleDescription[] = "Harmolo";
std::atomic<TVSTModuleFactory> GFactory{nullptr};

TVSTModule* InstanceOf(TWinampDSPModule* Module) {
  return Module ? static_cast<TVSTModule*>(Module->userData) : nullptr;
}

// Winamp calls Config without Init; there is nothing to show while there is no editor.
void KLVST_CALL Config(TWinampDSPModule* Module) { (void)Module; }

int KLVST_CALL Init(TWinampDSPModule* Module) {
  if (!Module) return 1;
  if (InstanceOf(Module)) return 0;
  TVSTModule* Instance = CreateVSTModule(nullptr, GFactory.load());
  if (!Instance) return 1;
  Module->userData = Instance;
  return 0;
}

// The module makes MIDI, not sound: the player's samples go through as they came.
int KLVST_CALL ModifySamples(TWinampDSPModule* Module, short* Samples, int NumSamples, int Bps, int Nch, int SRate) {
  (void)Module, (void)Samples, (void)Bps, (void)Nch, (void)SRate;
  return NumSamples;
}

void KLVST_CALL Quit(TWinampDSPModule* Module) {
  TVSTModule* Instance = InstanceOf(Module);
  if (!Instance) return;
  Module->userData = nullptr;
  CloseVSTModule(Instance);
}

TWinampDSPModule GModule = {GModuleDescription, nullptr, nullptr, &Config, &Init, &ModifySamples, &Quit, nullptr};

TWinampDSPModule* KLVST_CALL GetModule(int Index) { return Index == 0 ? &GModule : nullptr; }

TWinampDSPHeader GHeader = {winamp::kDSPHeaderVersion, GHeaderDescription, &GetModule, nullptr};

}  // namespace

TWinampDSPHeader* WinampDSPHeader(TVSTModuleFactory Factory) {
  if (!Factory) return nullptr;
  GFactory.store(Factory);
  return &GHeader;
}
