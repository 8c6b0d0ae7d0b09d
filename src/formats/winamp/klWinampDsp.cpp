#include "klWinampDsp.h"

#include <atomic>
#include <cstring>

namespace {

// Writable, as hosts write into both records (and one moves the description pointer).
// Filled with the product's name when the library offers its header.
char GHeaderDescription[64] = "";
char GModuleDescription[64] = "";
std::atomic<TEngineFactory> GFactory{nullptr};
std::atomic<TWinampDSPEditorWindow> GEditorWindow{nullptr};

// The instance whose editor Config shows, while it shows it. Quit meanwhile ends the window and
// leaves the instance to Config, which closes it once its window is gone.
IEngine* GConfigInstance = nullptr;
std::atomic<bool> GConfigStop{false};
bool GCloseAfterConfig = false;

IEngine* InstanceOf(TWinampDSPModule* Module) {
  return Module ? static_cast<IEngine*>(Module->userData) : nullptr;
}

// The player hears nothing of what the engine tells: an instance without a host.
IEngine* NewInstance() {
  TEngineFactory Factory = GFactory.load();
  return Factory ? Factory(nullptr) : nullptr;
}

// Winamp calls Config without Init too: then an instance lives for the window's time only.
void KLDSP_CALL Config(TWinampDSPModule* Module) {
  TWinampDSPEditorWindow Show = GEditorWindow.load();
  if (!Module || !Show || GConfigInstance) return;
  IEngine* Instance = InstanceOf(Module);
  GCloseAfterConfig = Instance == nullptr;
  if (!Instance) Instance = NewInstance();
  if (!Instance) return;
  GConfigInstance = Instance;
  GConfigStop.store(false);
  try {
    Show(*Instance, Module->hwndParent, GConfigStop);
  } catch (...) {
  }
  GConfigInstance = nullptr;
  if (GCloseAfterConfig) Instance->Destroy();
  GCloseAfterConfig = false;
}

int KLDSP_CALL Init(TWinampDSPModule* Module) {
  if (!Module) return 1;
  if (InstanceOf(Module)) return 0;
  IEngine* Instance = NewInstance();
  if (!Instance) return 1;
  Module->userData = Instance;
  return 0;
}

// The module makes MIDI, not sound: the player's samples go through as they came.
int KLDSP_CALL ModifySamples(TWinampDSPModule* Module, short* Samples, int NumSamples, int Bps, int Nch, int SRate) {
  (void)Module, (void)Samples, (void)Bps, (void)Nch, (void)SRate;
  return NumSamples;
}

void KLDSP_CALL Quit(TWinampDSPModule* Module) {
  IEngine* Instance = InstanceOf(Module);
  if (!Instance) return;
  Module->userData = nullptr;
  if (Instance == GConfigInstance) {
    // Called from inside Config's window: it closes the instance when its window is gone.
    GCloseAfterConfig = true;
    GConfigStop.store(true);
    return;
  }
  Instance->Destroy();
}

TWinampDSPModule GModule = {GModuleDescription, nullptr, nullptr, &Config, &Init, &ModifySamples, &Quit, nullptr};

TWinampDSPModule* KLDSP_CALL GetModule(int Index) { return Index == 0 ? &GModule : nullptr; }

TWinampDSPHeader GHeader = {winamp::kDSPHeaderVersion, GHeaderDescription, &GetModule, nullptr};

}  // namespace

TWinampDSPHeader* WinampDSPHeader(TEngineFactory Factory, const char* Description,
                                  TWinampDSPEditorWindow EditorWindow) {
  if (!Factory) return nullptr;
  for (char* Text : {GHeaderDescription, GModuleDescription}) {
    std::strncpy(Text, Description ? Description : "", sizeof GHeaderDescription - 1);
    Text[sizeof GHeaderDescription - 1] = '\0';
  }
  GFactory.store(Factory);
  GEditorWindow.store(EditorWindow);
  return &GHeader;
}
