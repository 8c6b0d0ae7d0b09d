// A VST 3 bundle (Harmolo.vst3), loaded through its GetPluginFactory by our own VST 3 host,
// presented to the render host as a VST 2 effect, so that one host drives every edition the same way.
#pragma once
#include <string>

#include "klVst2Abi.h"

// True when Path names a VST 3 bundle (a folder ending in ".vst3").
bool IsVst3Bundle(const std::string& Path);

// The entry point of the bundle at Path: the render host calls it with its callback. One bundle
// per process; the effect throws std::runtime_error when the bundle holds no plug-in.
typedef TVstEffect*(KLVST_CALL* TVst3BundleEntry)(TVstHostCallback Host);
TVst3BundleEntry Vst3BundleEntry(const std::string& Path);
