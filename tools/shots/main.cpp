// harmolo-editor-shots LIBRARY OUT-FOLDER: opens the plug-in's editor through its exported entry
// point in a host window of its own, in each of the five skins, and saves what the screen shows:
// the editor, the editor with note-value delays and a strum, the chord setup page (learning a
// row's chord), the preset browser, the main menu and the About box; then the editor and its main menu at 200 % in the first skin. The documents folder (XDG_DOCUMENTS_DIR) must be a scratch folder: settings and
// presets go there. Pictures whose page did not open (an editor still without it) are left out,
// with a note.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "klTestHost.h"
#include "klTestScreen.h"

namespace {

namespace fs = std::filesystem;

// Where the editor's buttons are, in its window.
constexpr int kMenuButtonX = 19, kMenuButtonY = 21;
constexpr int kSetupButtonX = 645, kSetupButtonY = 527;
// On the chord setup page: the keyboard button of the E row, which learns its chord.
constexpr int kLearnChordX = 659, kLearnChordY = 188;
// The main menu's rows: padding, rows of 24, separators of 9; "Load Preset" follows "Init" and a
// separator, "About" is the last row.
constexpr int kMenuPadding = 4, kMenuRow = 24, kMenuSeparator = 9;

struct TSkinShot {
  int Style;
  const char* File;
};
const TSkinShot kSkins[] = {{0, "carbon"}, {1, "dark"}, {2, "light"}, {3, "luna"}, {4, "smokey"}};

// A few presets for the browser to list, made by the plug-in itself: a preset file holds the
// state the host's chunk holds.
const struct {
  const char* Name;
  int Parameter;
  float Value;
} kPresets[] = {{"Soft Pad", 2, 0.3f}, {"Strum Up", 0, 0.05f}, {"Wide Stack", 30, 0.6f}, {"Late Echo", 26, 0.5f}};

// The note page with its delays in note values, rising from row to row, and a strum up and down
// by turns: parameter index and the host's 0..1 value (a delay's 0..1000 over 1000).
const struct {
  int Parameter;
  float Value;
} kNoteValueShow[] = {{31, 1.0f},  {32, 0.75f}, {0, 0.0f},   {1, 0.25f}, {6, 0.25f}, {12, 0.4f},
                      {18, 0.5f},  {24, 0.55f}, {2, 0.7f},   {8, 0.7f},  {14, 0.7f}, {20, 0.7f},
                      {26, 0.7f},  {27, 0.55f}};

class TShots {
public:
  TShots(std::string Library, fs::path Out, fs::path Documents)
      : FLibrary(std::move(Library)), FOut(std::move(Out)), FBase(std::move(Documents) / "Kelvane" / "Harmolo") {}

  void Run() {
    fs::create_directories(FOut);
    fs::create_directories(FBase / "Presets");
    WritePresets();
    for (const TSkinShot& S : kSkins) Skin(S);
    Zoomed(kSkins[0], 200);
  }

private:
  void WritePresets() {
    for (const auto& P : kPresets) {
      TTestHost Host(FLibrary);
      Host.SetParam(P.Parameter, P.Value);
      std::vector<uint8_t> Bytes = Host.GetChunk(true);
      std::ofstream(FBase / "Presets" / (std::string(P.Name) + ".kelvanep"), std::ios::binary)
          .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    }
  }

  // Settings are read when an instance is created: each skin gets instances of its own.
  void Skin(const TSkinShot& S) {
    std::ofstream(FBase / "Settings.ini") << "[Config]\r\nStyle=" << S.Style << "\r\nLowestOctave=-2\r\n";
    const std::string Name = S.File;
    TScreenPicture Editor;
    Session([&](TTestHost&, THostWindow& W) {
      Editor = W.Grab();
      Save(Editor, Name + "-editor");
    });
    Session([&](TTestHost& Host, THostWindow& W) {
      for (const auto& P : kNoteValueShow) Host.SetParam(P.Parameter, P.Value);
      Idle(30);
      Save(W.Grab(), Name + "-note-values");
    });
    Session([&](TTestHost&, THostWindow& W) {
      Click(W, kSetupButtonX, kSetupButtonY);
      Click(W, kLearnChordX, kLearnChordY);
      TScreenPicture Page = W.Grab();
      if (Page.Pixels == Editor.Pixels)
        Note(Name + "-chord-setup", "the chord setup page did not open");
      else
        Save(Page, Name + "-chord-setup");
    });
    Session([&](TTestHost&, THostWindow& W) {
      if (!OpenMenu(W)) return Note(Name + "-menu", "the main menu did not open");
      Save(ShowingAll(W), Name + "-menu");
    });
    Session([&](TTestHost&, THostWindow& W) {
      TScreenRect Menu;
      if (!OpenMenu(W, &Menu)) return Note(Name + "-presets", "the main menu did not open");
      ClickScreen(Menu.X + 40, Menu.Y + kMenuPadding + kMenuRow + kMenuSeparator + kMenuRow / 2);
      TScreenPicture Shot = ShowingAll(W);
      if (Shot.Pixels == Editor.Pixels) return Note(Name + "-presets", "the preset browser did not open");
      Save(Shot, Name + "-presets");
    });
    Session([&](TTestHost&, THostWindow& W) {
      TScreenRect Menu;
      if (!OpenMenu(W, &Menu)) return Note(Name + "-about", "the main menu did not open");
      ClickScreen(Menu.X + 40, Menu.Y + Menu.H - kMenuPadding - kMenuRow / 2);
      if (FScreen.TopLevelWindows(W.Handle()).empty()) return Note(Name + "-about", "no box appeared");
      Save(ShowingAll(W), Name + "-about");
    });
  }

  // The editor and its menu at a zoom: a host window of the size the editor asks for.
  void Zoomed(const TSkinShot& S, int Percent) {
    std::ofstream(FBase / "Settings.ini") << "[Config]\r\nStyle=" << S.Style << "\r\nLowestOctave=-2\r\nZoom=" << Percent
                                          << "\r\n";
    const std::string Name = S.File, At = "-" + std::to_string(Percent);
    const double Scale = Percent / 100.0;
    Session([&](TTestHost&, THostWindow& W) { Save(W.Grab(), Name + "-editor" + At); });
    Session([&](TTestHost&, THostWindow& W) {
      if (!OpenMenu(W, nullptr, Scale)) return Note(Name + "-menu" + At, "the main menu did not open");
      Save(ShowingAll(W), Name + "-menu" + At);
    });
  }

  template <class F>
  void Session(F Shoot) {
    TTestHost Host(FLibrary);
    FHost = &Host;
    int Width = 0, Height = 0;
    if (!Host.EditGetRect(Width, Height)) throw std::runtime_error("The editor tells no size.");
    THostWindow Window(FScreen, {0, 0, Width, Height});
    if (!Host.EditOpen(Window.Handle())) throw std::runtime_error("The editor does not open.");
    Idle(30);
    Shoot(Host, Window);
    Host.EditClose();
    Idle(3);
    FHost = nullptr;
  }

  void Idle(int Rounds) {
    for (int I = 0; I < Rounds; ++I) {
      FScreen.Sync();
      if (FHost) FHost->EditIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void ClickScreen(int X, int Y) {
    FScreen.MoveMouse(X, Y);
    Idle(5);
    FScreen.Button(1, true);
    Idle(5);
    FScreen.Button(1, false);
    Idle(40);
  }
  void Click(THostWindow& W, int X, int Y) { ClickScreen(W.Bounds().X + X, W.Bounds().Y + Y); }
  bool OpenMenu(THostWindow& W, TScreenRect* Menu = nullptr, double Scale = 1.0) {
    Click(W, int(kMenuButtonX * Scale), int(kMenuButtonY * Scale));
    std::vector<TScreenRect> Others = FScreen.TopLevelWindows(W.Handle());
    if (Others.empty()) return false;
    if (Menu) *Menu = Others.back();
    return true;
  }
  // The host window with every window shown over or beside it.
  TScreenPicture ShowingAll(THostWindow& W) {
    TScreenRect R = W.Bounds();
    for (const TScreenRect& O : FScreen.TopLevelWindows(W.Handle())) {
      int Right = std::max(R.X + R.W, O.X + O.W), Bottom = std::max(R.Y + R.H, O.Y + O.H);
      R.X = std::min(R.X, O.X), R.Y = std::min(R.Y, O.Y);
      R.W = Right - R.X, R.H = Bottom - R.Y;
    }
    return FScreen.Grab(R);
  }
  void Save(const TScreenPicture& P, const std::string& Name) {
    fs::path Path = FOut / (Name + ".png");
    if (!P.SavePng(Path.string())) throw std::runtime_error("Cannot write " + Path.string() + ".");
    std::printf("%s\n", Path.string().c_str());
  }
  static void Note(const std::string& Name, const std::string& Why) {
    std::printf("skipped %s: %s\n", Name.c_str(), Why.c_str());
  }

  std::string FLibrary;
  fs::path FOut, FBase;
  TTestScreen FScreen;
  TTestHost* FHost = nullptr;
};

}  // namespace

int main(int Argc, char** Argv) {
  const char* Documents = std::getenv("XDG_DOCUMENTS_DIR");
  if (Argc != 3 || !Documents || !*Documents) {
    std::fprintf(stderr, "usage: XDG_DOCUMENTS_DIR=SCRATCH harmolo-editor-shots LIBRARY OUT-FOLDER\n");
    return 2;
  }
  try {
    TShots(Argv[1], Argv[2], Documents).Run();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  return 0;
}
