// The plug-in factory VST 3 hosts take from GetPluginFactory: one audio-effect class, each
// instance a TVst3Harmolo over an engine the library makes.
#pragma once
#include "klEngine.h"
#include "klVst3Abi.h"

struct TVst3ClassDescription {
  vst3::TUid ClassId;
  const char* Name;
  const char* Vendor;
  const char* Url;
  const char* Email;
  const char* Version;
  const char* SubCategories;  // where hosts file the class, "|" between levels
  TEngineFactory Engine;
  void (*BeforeFirstInstance)();  // [ui] what the library does before an engine is made (the editor)
};

// [any] The one factory of the library; it lives as long as the library, whatever hosts count.
vst3::IPluginFactory2* Vst3Factory(const TVst3ClassDescription& Description);
