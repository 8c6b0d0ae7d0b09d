#include "klGalleryEditor.h"

#include <filesystem>

#include "klDesktop.h"
#include "klEditor.h"
#include "klHeadless.h"
#include "klMessageBox.h"
#include "klPlugin.h"
#include "klRegistry.h"
#include "klSkin.h"

namespace {

// The pictures never wait for a box: any the plug-in would show is answered at once, unseen.
class TSilentPresenter : public IMessagePresenter {
public:
  TMsgResult ShowMessageBox(void*, const std::string&, const std::string&, TMsgKind, TMsgButtons Buttons) override {
    return Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
  }
};
TSilentPresenter GSilent;

// A plug-in instance set up like a musician's: delays with random bands, velocity shaping, a
// transpose, a learned controller, a preset and a chosen chord. Its files go nowhere.
std::unique_ptr<TVSTPlugin> DemoPlugin() {
  auto Plugin = std::make_unique<TVSTPlugin>();
  Plugin->SetMessagePresenter(&GSilent);
  Plugin->Settings().DocumentsFolderSource = [] { return (std::filesystem::temp_directory_path() / "harmolo-gallery-none").string(); };
  Plugin->Settings().OpenRegistry = []() -> std::unique_ptr<IRegistry> { return nullptr; };
  Plugin->Prepare();
  Plugin->VSTModuleCreate();
  const float Rows[5][6] = {{0, 0, 120, 40, 35, 0},
                            {30, 20, 250, 120, 10, 25},
                            {60, 0, 400, 0, -20, 60},
                            {125, 80, 600, 200, 60, 50},
                            {250, 300, 1000, 0, -100, 200}};
  const char* Kinds[6] = {"Start", "Start Random", "End", "End Random", "Velocity Scale", "Velocity Random"};
  for (int Row = 0; Row < 5; ++Row)
    for (int K = 0; K < 6; ++K)
      Plugin->SetParameterByName("Note" + std::to_string(Row + 1) + " " + Kinds[K], Rows[Row][K]);
  Plugin->SetParameterByName("Transpose", -12);
  Plugin->SetPresetName("Warm Strings Over Eighth Notes");
  Plugin->MidiCCList().SetCC("Note1 Velocity Scale", 10);
  Plugin->MidiCCList().SetCC("Transpose", 7);
  // A switch key selects the slot shown on the info line, as it does on stage.
  const TEngineMidi Key{0, 0x90, 7 * 12 + 9, 100, 0};
  Plugin->ReceiveMidi(&Key, 1, TEngineTransport{});
  return Plugin;
}

// Menu rows are 24 pixels high and separators 9, below a 4-pixel margin.
int MenuRowCentre(int Items, int Separators) { return 4 + 24 * Items + 9 * Separators + 12; }

}  // namespace

TImage RenderEditor(const std::string& Skin, TEditorShot Shot, double Zoom) {
  // A zoomed editor needs a larger screen, as it would have one.
  THeadlessPlatform P(Zoom == 1.0 ? TRect{0, 0, 1280, 800} : TRect{0, 0, 2560, 1600}, {0, 0});
  SetPlatform(&P);
  ActivateSkin(Skin);
  TImage Picture;
  {
    std::unique_ptr<TVSTPlugin> Plugin = DemoPlugin();
    TfrmEditor Editor(*Plugin);
    Plugin->SetEditorForm(&Editor);
    Editor.SetScale(Zoom);
    Editor.ShowIn(nullptr);
    Plugin->IdleEditor();
    TRect Area = Editor.ScreenBounds();
    auto Screen = [&](TPoint Logical) { return Editor.LogicalToScreen(Logical); };
    if (Shot == TEditorShot::Plain) {
      Editor.Rows[1].dialVelocityRandom->SetFocus();
      TRect S = Editor.Rows[1].sliderStart->WindowRect();
      P.MouseMove(Screen({S.X + 120, S.Y + 12}));
    } else {
      Plugin->CmdMidiCCLearn();
      TRect B = Editor.btnMenu->WindowRect();
      P.Click(Screen({B.X + 13, B.Y + 13}));
      // Into "MIDI CC Remove": five items and two separators above it.
      auto Levels = Editor.ddmMenu.OpenWindows();
      if (!Levels.empty()) P.MouseMove(Levels.front()->LogicalToScreen({40, MenuRowCentre(5, 2)}));
      Levels = Editor.ddmMenu.OpenWindows();
      if (Levels.size() > 1) P.MouseMove(Levels[1]->LogicalToScreen({40, MenuRowCentre(0, 0)}));
      for (TWindow* M : Editor.ddmMenu.OpenWindows()) Area = Area.Union(M->ScreenBounds().Inflate(8));
    }
    P.Idle();
    Picture = P.Screenshot(Area);
    Editor.ddmMenu.Close();
    Plugin->SetEditorForm(nullptr);
  }
  TDesktop::Get().Settle();
  DeactivateSkin();
  SetPlatform(nullptr);
  return Picture;
}

std::vector<std::string> WriteEditorShots(const std::string& Folder) {
  std::vector<std::string> Files;
  const std::pair<TEditorShot, const char*> Shots[] = {{TEditorShot::Plain, "-editor"}, {TEditorShot::Menu, "-editor-menu"}};
  for (const TSkin& S : Skins())
    for (auto [Shot, Suffix] : Shots) {
      std::string Path = Folder + "/" + S.Name() + Suffix + ".png";
      RenderEditor(S.Name(), Shot).SavePng(Path);
      Files.push_back(Path);
    }
  // One skin zoomed to 200 %, as on a high-density screen.
  for (auto [Shot, Suffix] : Shots) {
    std::string Path = Folder + "/Carbon" + Suffix + "-200.png";
    RenderEditor("Carbon", Shot, 2.0).SavePng(Path);
    Files.push_back(Path);
  }
  return Files;
}
