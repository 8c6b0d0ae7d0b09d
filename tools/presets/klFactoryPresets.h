// The factory presets as data, and how one becomes the bytes of a preset file.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TFactorySlot {
  int Index;          // 0 (C) .. 11 (B)
  std::string Name;   // shown in the information line
  std::string Notes;  // "0,4,7"; empty with a dictionary name: the dictionary's notes
};

struct TFactoryPreset {
  std::string Name;
  std::vector<std::pair<std::string, float>> Parameters;  // display name, value in its own units
  std::vector<TFactorySlot> Slots;                        // slots replaced; the others keep their defaults
  int32_t OctaveSwitch = 7;
  int32_t SelectedSlot = 0;
};

const std::vector<TFactoryPreset>& FactoryPresets();

// The file as Save Preset writes it: a fresh instance (its documents in Scratch, never the
// user's) set up from the preset, its state written by the plug-in's own writer.
// Raises EklError on any failure, and when the plug-in shows a message box.
std::vector<uint8_t> FactoryPresetBytes(const TFactoryPreset& Preset, const std::string& Scratch);
