// The factory presets shipped beside the plug-in's library (Presets/ next to Harmolo.dll or
// Harmolo.so, or next to the library inside a plug-in bundle), put in place in the user's presets
// folder. A preset file already there is never overwritten. Every function runs on [ui].
#pragma once
#include <string>
#include <vector>

// The folder beside a library file (with a trailing delimiter), whether it exists or not; "" for
// an unknown library.
std::string FactoryPresetsFolderOf(const std::string& LibraryFile);
// The preset file names (with extension, without folder) in Folder, sorted; none when there is no
// such folder.
std::vector<std::string> FactoryPresetNames(const std::string& Folder);
// Copies into Target (made with its parents when something is to be copied) every factory preset
// it lacks. Returns how many were copied; raises EklError when a folder or file cannot be
// written, after those copied before it.
int InstallFactoryPresets(const std::string& Folder, const std::string& Target);
