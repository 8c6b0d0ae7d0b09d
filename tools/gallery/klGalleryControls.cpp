/*
 * Builds the gallery's second window from the editor's own skinned controls: a full-window
 * translucent backing panel, a heading bar with menu and preset buttons, five note rows each with
 * two stitched dials, their value labels and a switch, a side panel with further dials, switches
 * and buttons, and an information line. Dials and Switches collect the controls in creation order,
 * so the note rows' dials take indices 0 to 9 (velocity then random for each row) and the side
 * panel's take 10 and 11. The menu button and the preset button both drop down ddmMenu, whose Skin
 * submenu is rechecked each time it pops up.
 */
#include "klGalleryControls.h"

#include "klCommon.h"
#include "klSkin.h"

namespace {
// Sets every panel property and only then calls Loaded, so Loaded sees the final values; Alpha is
// on a 0 to 255 scale.
TklGuiPanel* AddPanel(TWidget* Parent, const TRect& R, int Alpha, TColor Fill, double Radius, bool Group, bool Border) {
  auto* P = Parent->Add<TklGuiPanel>();
  P->SetBounds(R);
  P->Alpha = Alpha;
  P->PanelColor = Fill;
  P->BorderRadius = Radius;
  P->PanelGroupColor = Group;
  P->BorderVisible = Border;
  P->Loaded();
  return P;
}

// Labels default to regular weight and left alignment; the accelerator character is off so any
// ampersand shows as written.
TLabel* AddLabel(TWidget* Parent, const std::string& Text, const TRect& R, bool Bold = false,
                 TTextAlign Align = TTextAlign::Left) {
  auto* L = Parent->Add<TLabel>(Text);
  L->Font = {"Segoe UI", 12, Bold};
  L->ShowAccelChar = false;
  L->Alignment = Align;
  L->SetBounds(R);
  return L;
}
}  // namespace

TGalleryControlsWindow::TGalleryControlsWindow() {
  TWidget::SetBounds({0, 0, kWidth, kHeight});
  const TColor White = RGBA(255, 255, 255), Silver = RGBA(192, 192, 192);
  // Drawn first, at alpha 220, so every later panel lies above this backing layer.
  AddPanel(this, {0, 0, kWidth, kHeight}, 220, White, 5, false, false);

  // The heading bar: menu button, preset name, the page's button.
  auto* Heading = AddPanel(this, {0, 0, kWidth, 41}, 255, White, 2, false, true);
  btnMenu = Heading->Add<TklMenuButton>();
  btnMenu->SetBounds({6, 8, 26, 26});
  // Loaded runs after DropDownMenu is set.
  btnMenu->DropDownMenu = &ddmMenu;
  btnMenu->Loaded();
  btnPreset = Heading->Add<TklSpTBXSpeedButton>("Warm Pad");
  btnPreset->SetBounds({40, 8, 220, 26});
  btnPreset->Font = {"Segoe UI", 12, true};
  btnPreset->DropDownMenu = &ddmMenu;
  btnSetup = Heading->Add<TklSpTBXSpeedButton>("Chord Setup");
  btnSetup->SetBounds({kWidth - 112, 8, 104, 26});

  // Five note rows as the note editor has them: velocity scale and random knobs and a switch.
  const double Scale[] = {-60, -20, 0, 35, 100}, Random[] = {0, 25, 80, 140, 200};
  AddLabel(this, "Velocity", {250, 48, 80, 18}, false, TTextAlign::Center);
  AddLabel(this, "Random", {324, 48, 80, 18}, false, TTextAlign::Center);
  AddLabel(this, "On", {448, 48, 60, 18}, false, TTextAlign::Center);
  for (int Row = 0; Row < 5; ++Row) {
    // Rows are 54 high at a 58 pitch, leaving 4-pixel gaps; the last row spans y 300 to 354, where
    // the side panel also ends (68 + 286).
    int Y = 68 + Row * 58;
    auto* Note = AddPanel(this, {10, Y, 500, 54}, 50, Silver, 1, true, true);
    AddLabel(Note, "Note " + std::to_string(Row + 1), {12, 17, 70, 20}, true);
    AddLabel(Note, "Start " + std::to_string(40 * Row) + " ms", {84, 17, 100, 20});
    for (int K = 0; K < 2; ++K) {
      auto* D = Note->Add<TklGuiStitchedDial>();
      // The velocity dial (K 0) sits at x 256 with its value label to its left, right-aligned; the
      // random dial (K 1) sits at x 330 with its label to its right, left-aligned.
      D->SetBounds({K == 0 ? 256 : 330, 3, 48, 48});
      D->ImageList = &EditorStitchedImages();
      D->SetImageIndex(K == 0 ? 1 : 0);
      D->SetMin(K == 0 ? -100 : 0);
      D->SetMax(K == 0 ? 100 : 200);
      D->ScrollRange = 600;
      D->WheelStep = 0.2;
      D->Transparent = true;
      D->SetValue(K == 0 ? Scale[Row] : Random[Row]);
      auto* Text = AddLabel(Note, "", K == 0 ? TRect{190, 17, 60, 20} : TRect{384, 17, 60, 20}, false,
                            K == 0 ? TTextAlign::Right : TTextAlign::Left);
      // OnChange rounds the dial's value and writes it with " %"; calling it once here fills the
      // label with the starting value, since it is created empty.
      D->OnChange = [D, Text, K](TWidget*) { Text->SetCaption(IntToText(RoundInt(D->Value()), K == 0) + " %"); };
      D->OnChange(D);
      Dials.push_back(D);
    }
    auto* S = Note->Add<TklGuiStitchedSwitch>();
    S->SetBounds({456, 15, 24, 24});
    S->Loaded();
    // Rows 1, 3 and 5 start switched on.
    S->SetValue(Row % 2 == 0);
    Switches.push_back(S);
  }

  // The side panel: the other two strips and the dialog buttons.
  auto* Side = AddPanel(this, {520, 68, 126, 286}, 225, White, 5, false, true);
  AddLabel(Side, "Dial5", {8, 8, 110, 18}, true, TTextAlign::Center);
  for (int K = 0; K < 2; ++K) {
    auto* D = Side->Add<TklGuiStitchedDial>();
    D->SetBounds({14 + K * 50, 28, 48, 48});
    D->ImageList = &EditorStitchedImages();
    // The side dials keep the dial's own minimum and maximum and use image index 2.
    D->SetImageIndex(2);
    D->SetValue(K == 0 ? 25 : 100);
    D->Transparent = true;
    Dials.push_back(D);
  }
  AddLabel(Side, "Switch", {8, 90, 110, 18}, true, TTextAlign::Center);
  for (int K = 0; K < 2; ++K) {
    auto* S = Side->Add<TklGuiStitchedSwitch>();
    S->SetBounds({34 + K * 34, 112, 24, 24});
    S->Loaded();
    S->SetValue(K == 1);
    Switches.push_back(S);
  }
  const char* Buttons[] = {"Learn", "OK", "Cancel"};
  for (int K = 0; K < 3; ++K) {
    auto* B = Side->Add<TklSpTBXSpeedButton>(Buttons[K]);
    // Buttons at y 160, 198 and 236; only "OK" is the default.
    B->SetBounds({13, 160 + K * 38, 100, 26});
    B->Default = K == 1;
  }

  // Placed below both the note rows and the side panel, which end at y 354.
  auto* Info = AddPanel(this, {10, 362, 636, 48}, 255, Silver, 6, true, true);
  auto* Line = AddLabel(Info, "Chord: Minor 7th", {12, 14, 612, 20}, false, TTextAlign::Center);
  Line->Font = {"Tahoma", 11, false};

  ddmMenu.Font = {"Segoe UI", 12, false};
  ddmMenu.Items.Add("Init");
  ddmMenu.Items.AddSeparator();
  ddmMenu.Items.Add("&Load Preset");
  ddmMenu.Items.Add("&Save Preset");
  ddmMenu.Items.AddSeparator();
  TMenuItem* Skin = ddmMenu.Items.Add("Skin");
  for (const TSkin& S : Skins()) Skin->Add(S.Caption(), S.Index());
  // Each popup checks the Skin item whose tag equals the current skin's index (the tags come from
  // S.Index() above), so the check follows a skin change.
  ddmMenu.OnPopup = [this, Skin](TWidget*) { ddmMenu.CheckItemsByTag(CurrentSkin().Index(), Skin, false); };
}

void TGalleryControlsWindow::Paint(TCanvas& C) {
  static const TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
  C.TileImage(Tile, ClientRect());
}
