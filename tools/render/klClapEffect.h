// A CLAP library (Harmolo.clap), loaded through its clap_entry by our own CLAP host, presented to
// the render host as a VST 2 effect, so that one host drives every edition the same way.
#pragma once
#include <string>

#include "klVst2Abi.h"

// True when Path names a CLAP library (a file ending in ".clap").
bool IsClapLibrary(const std::string& Path);

// The entry point of the library at Path: the render host calls it with its callback. One
// library per process; the effect throws std::runtime_error when the library holds no plug-in.
typedef TVstEffect*(KLVST_CALL* TClapLibraryEntry)(TVstHostCallback Host);
TClapLibraryEntry ClapLibraryEntry(const std::string& Path);
