// The command line of harmolo-render.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be understood; the program exits with code 2.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TRenderOptions {
  bool Help = false;
  bool Info = false;
  std::string Input;
  std::string Output;
  std::string LibraryPath;  // empty: the plug-in library next to the executable
  int64_t SampleRate = 44100;
  int32_t BlockSize = 512;
  std::vector<std::string> Params;  // "Name=Value", applied in order
  int Slot = -1;                    // 0..11, or -1 to keep the plug-in's selected slot
  std::string PresetPath;
  std::string SaveStatePath;
  bool Live = false;  // played into a host whose transport stands, as a musician plays live
};

// Args without the program name. Throws EUsageError.
TRenderOptions ParseRenderOptions(const std::vector<std::string>& Args);
std::string RenderUsage();
// "0".."11" or the name of a default slot ("Minor", any case). Throws EUsageError.
int ParseSlot(const std::string& Text);
