// harmolo-factory-presets OUTDIR: writes the factory presets as "<name>.kelvanep" files, the
// same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "klFactoryPresets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: harmolo-factory-presets OUTDIR\n");
    return 2;
  }
  // The instances' documents folder: settings and folders they make go there, not to the user's.
  std::random_device Seed;
  const fs::path Scratch = fs::temp_directory_path() / ("harmolo-presets-" + std::to_string(Seed()));
  int Result = 0;
  try {
    fs::create_directories(Scratch);
    const fs::path Out(argv[1]);
    fs::create_directories(Out);
    for (const TFactoryPreset& P : FactoryPresets()) {
      const std::vector<uint8_t> Bytes = FactoryPresetBytes(P, Scratch.string());
      const fs::path File = Out / (P.Name + ".kelvanep");
      std::ofstream F(File, std::ios::binary | std::ios::trunc);
      F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
      F.close();
      if (!F) throw std::runtime_error("cannot write " + File.string());
      std::printf("%s\n", File.string().c_str());
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-factory-presets: %s\n", E.what());
    Result = 1;
  }
  std::error_code Ignored;
  fs::remove_all(Scratch, Ignored);
  return Result;
}
