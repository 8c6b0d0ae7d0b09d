// An LV2 bundle, loaded with lilv as LV2 hosts load it, presented to the render host as a VST 2
// effect, so that one host drives both editions of the plug-in the same way.
#pragma once
#include <string>

#include "klVst2Abi.h"

// True when Path names an LV2 bundle (a folder ending in ".lv2").
bool IsLv2Bundle(const std::string& Path);

// The entry point of the bundle at Path: the render host calls it with its callback. One bundle
// per process; throws std::runtime_error when the bundle holds no plug-in.
typedef TVstEffect*(KLVST_CALL* TLv2BundleEntry)(TVstHostCallback Host);
TLv2BundleEntry Lv2BundleEntry(const std::string& Path);
