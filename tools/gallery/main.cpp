// harmolo-gallery: every widget of the toolkit in a window, in a chosen skin.
//   harmolo-gallery --skin NAME          a real window (X11 on Linux, win32 on Windows)
//   harmolo-gallery --headless --out DIR  DIR/<skin>.png, -menu, -box, -controls, -controls-menu, -values,
//                                        -values-menu, -input-text, -input-number, -editor and
//                                        -editor-menu.png for each skin
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "klCommon.h"
#include "klGallery.h"
#include "klGalleryEditor.h"
#include "klGalleryShots.h"
#include "klGalleryValues.h"
#include "klSkin.h"

int main(int Argc, char** Argv) {
  std::string Skin = "Carbon", Out;
  bool Headless = false;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (A == "--headless") Headless = true;
    else if (A == "--skin" && I + 1 < Argc) Skin = Argv[++I];
    else if (A == "--out" && I + 1 < Argc) Out = Argv[++I];
    else {
      std::fprintf(stderr, "usage: harmolo-gallery [--skin NAME] | --headless --out DIR\n");
      return 2;
    }
  }
  try {
    if (Headless) {
      if (Out.empty()) throw EklError("--headless needs --out DIR.");
      std::error_code Ignored;  // a folder that cannot be made shows as the first picture's error
      std::filesystem::create_directories(std::filesystem::path(std::u8string(Out.begin(), Out.end())), Ignored);
      for (const std::string& F : WriteGalleryShots(Out)) std::printf("%s\n", F.c_str());
      for (const std::string& F : WriteValueControlShots(Out)) std::printf("%s\n", F.c_str());
      for (const std::string& F : WriteEditorShots(Out)) std::printf("%s\n", F.c_str());
      return 0;
    }
    return RunGalleryWindow(Skin);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-gallery: %s\n", E.what());
    return 1;
  }
}
