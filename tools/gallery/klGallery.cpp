/*
 * Builds the gallery window: a translucent heading bar with the menu button, title and skin name,
 * then groups of buttons, edit fields, a chord list and an information panel, plus a popup menu
 * with nested submenus. Each interactive part writes a short text into LastEvent when used (a
 * click, a double-click, a menu choice or the message box's answer), so a driver can read what the
 * last action was. Paint only tiles the background image; the heading and groups paint their
 * translucent panels over it. ShowBox opens a Yes/No confirmation whose callback records the
 * answer.
 */
#include "klGallery.h"

#include "klGalleryGroup.h"
#include "klMessageDialog.h"
#include "klSkin.h"

namespace {
// The heading strip: a rounded panel at alpha 235 of 255, so the tiled background barely shows
// through, with a one-pixel line along its bottom row (y = B.H - 1).
class THeading : public TWidget {
public:
  void Paint(TCanvas& C) override {
    TRect B = ClientRect();
    C.FillRoundRect(B, 2, WithAlpha(SkinColor(TSkinRole::scPanel), 235));
    C.FillRect({0, B.H - 1, B.W, 1}, SkinColor(TSkinRole::scHintGradientBase));
  }
};
}  // namespace

TGalleryWindow::TGalleryWindow() {
  TWidget::SetBounds({0, 0, kWidth, kHeight});
  // The two fonts differ only in weight and are assigned by value to each widget's Font.
  TFont Ui{"Segoe UI", 12, false}, UiBold{"Segoe UI", 12, true};

  // The heading bar, as the editor has it: the tile shows through a translucent panel.
  auto* Heading = Add<THeading>();
  Heading->SetBounds({0, 0, kWidth, 41});
  btnMenu = Add<TButton>("&Menu");
  btnMenu->SetBounds({8, 8, 70, 26});
  btnMenu->Font = UiBold;
  btnMenu->OnClick = [this](TWidget*) {
    // The popup opens under btnMenu; a null item means it closed without a choice, recorded as
    // "menu: none".
    ddmMenu.PopupUnder(btnMenu, [this](TMenuItem* I) { LastEvent = I ? "menu: " + I->Caption : "menu: none"; });
  };
  auto* Title = Add<TLabel>("Harmolo");
  Title->Font = {"Tahoma", 21, true};
  Title->ShowAccelChar = false;
  Title->SetBounds({90, 6, 140, 30});
  auto* Skin = Add<TLabel>("Skin: " + CurrentSkin().Caption() + " (" + CurrentSkin().Name() + ")");
  Skin->Font = UiBold;
  Skin->ColorRole = TSkinRole::DisabledText;
  Skin->Alignment = TTextAlign::Right;
  // Right-aligned, so the skin text ends at x 644 (656 - 330 + 318), 12 pixels from the window's
  // right edge.
  Skin->SetBounds({kWidth - 330, 8, 318, 26});

  auto* Buttons = Add<TGalleryGroup>("Buttons");
  Buttons->SetBounds({10, 50, 308, 112});
  btnOK = Buttons->Add<TButton>("OK");
  btnOK->Default = true;
  // The first row has three 88-wide buttons with 8-pixel gaps: 12 + 88 + 8 = 108, 108 + 88 + 8 =
  // 204.
  btnOK->SetBounds({12, 32, 88, 26});
  btnCancel = Buttons->Add<TButton>("Cancel");
  btnCancel->Cancel = true;
  btnCancel->SetBounds({108, 32, 88, 26});
  btnDisabled = Buttons->Add<TButton>("Disabled");
  btnDisabled->SetBounds({204, 32, 88, 26});
  // The disabled button gets no OnClick handler.
  btnDisabled->SetEnabled(false);
  btnBox = Buttons->Add<TButton>("&Message Box");
  btnBox->SetBounds({12, 70, 136, 26});
  btnBox->OnClick = [this](TWidget*) { ShowBox(); };
  auto* Back = Buttons->Add<TButton>("&Back");
  Back->SetBounds({156, 70, 136, 26});
  // OK, Cancel and Back share one handler that records the caption; B is captured by value so each
  // lambda keeps its own button. The message box button has its own handler.
  for (TButton* B : {btnOK, btnCancel, Back})
    B->OnClick = [this, B](TWidget*) { LastEvent = "click: " + B->Caption(); };

  auto* Edits = Add<TGalleryGroup>("Edit fields");
  Edits->SetBounds({10, 170, 308, 132});
  auto* lblName = Edits->Add<TLabel>("&Name");
  lblName->Font = Ui;
  lblName->SetBounds({12, 32, 60, 23});
  txtName = Edits->Add<TEdit>();
  txtName->Font = Ui;
  txtName->MaxLength = 50;
  txtName->SetBounds({76, 32, 216, 23});
  txtName->SetText("Warm Pad & Strings");
  // Ties the label's accelerator to txtName.
  lblName->FocusControl = txtName;
  auto* lblEmpty = Edits->Add<TLabel>("CC# (0-127)");
  lblEmpty->Font = Ui;
  lblEmpty->SetBounds({12, 64, 70, 23});
  txtEmpty = Edits->Add<TEdit>();
  txtEmpty->Font = Ui;
  txtEmpty->SetBounds({94, 64, 75, 24});
  txtEmpty->SetText("64");
  // An unnamed disabled edit, shown next to the empty-field example for comparison.
  auto* Ro = Edits->Add<TEdit>();
  Ro->Font = Ui;
  Ro->SetBounds({180, 64, 112, 24});
  Ro->SetText("Read only");
  Ro->SetEnabled(false);
  auto* Small = Edits->Add<TLabel>("Tahoma 11 px: the information line");
  Small->Font = {"Tahoma", 11, false};
  Small->SetBounds({12, 98, 280, 20});

  auto* Lists = Add<TGalleryGroup>("List box");
  Lists->SetBounds({328, 50, 318, 252});
  lstChords = Lists->Add<TListBox>();
  lstChords->Font = Ui;
  lstChords->SetBounds({12, 34, 294, 202});
  lstChords->Items = {"Major", "Minor", "Diminished", "Augmented", "Major 7th", "Minor 7th", "Dominant 7th",
                      "Suspended 2nd", "Suspended 4th", "Major 9th", "Minor 9th", "Add 9", "Power Chord"};
  // Items is assigned directly, so ItemsChanged is called before SetItemIndex. Index 1 is "Minor",
  // matching the "Chord: Minor" text in lblInfo.
  lstChords->ItemsChanged();
  lstChords->SetItemIndex(1);
  // Records the text of the selected entry, indexed through ItemIndex cast to size_t.
  lstChords->OnDblClick = [this](TWidget*) { LastEvent = "double-click: " + lstChords->Items[size_t(lstChords->ItemIndex())]; };

  // An untitled group, so its first label starts at y 12 instead of below a heading.
  auto* Info = Add<TGalleryGroup>("");
  Info->SetBounds({10, 312, 636, 98});
  lblInfo = Info->Add<TLabel>("Chord: Minor");
  lblInfo->Font = {"Tahoma", 11, false};
  lblInfo->Alignment = TTextAlign::Center;
  // ShowAccelChar is off on these labels so an ampersand is drawn as written, as in Text2's "a
  // literal & ampersand".
  lblInfo->ShowAccelChar = false;
  lblInfo->SetBounds({12, 12, 612, 18});
  auto* Text = Info->Add<TLabel>("Segoe UI 12 px bold, as the editor's forms use it: Note1 Start 120 ms");
  Text->Font = UiBold;
  Text->ShowAccelChar = false;
  Text->SetBounds({12, 38, 612, 20});
  auto* Text2 = Info->Add<TLabel>("Regular 12 px: Transpose \xE2\x88\x92" "12, Velocity Scale +40 %, a literal & ampersand");
  Text2->Font = Ui;
  Text2->ShowAccelChar = false;
  Text2->SetBounds({12, 62, 612, 20});

  ddmMenu.Font = Ui;
  ddmMenu.Items.Add("Init");
  ddmMenu.Items.AddSeparator();
  ddmMenu.Items.Add("&Load Preset");
  // The menu shows each item state once: a default item, a checked one and a disabled one.
  ddmMenu.Items.Add("&Save Preset")->Default = true;
  ddmMenu.Items.AddSeparator();
  ddmMenu.Items.Add("MIDI CC Learn")->Checked = true;
  ddmMenu.Items.Add("MIDI Set CC");
  ddmMenu.Items.Add("MIDI CC Remove")->Enabled = false;
  ddmMenu.Items.AddSeparator();
  // A submenu of three octave choices with "-2" checked.
  TMenuItem* Octave = ddmMenu.Items.Add("Lowest Octave");
  Octave->Add("0");
  Octave->Add("-1");
  Octave->Add("-2")->Checked = true;
  ddmSkin = ddmMenu.Items.Add("Skin");
  // One Skin submenu item per skin, tagged with its index; only the item whose name equals the
  // active skin's is checked, and only once, here at construction.
  for (const TSkin& S : Skins()) ddmSkin->Add(S.Caption(), S.Index())->Checked = S.Name() == CurrentSkin().Name();
  ddmMenu.Items.AddSeparator();
  ddmMenu.Items.Add("Open User Guide");
  ddmMenu.Items.AddSeparator();
  ddmMenu.Items.Add("About");
}

void TGalleryWindow::Paint(TCanvas& C) {
  // Static, so the image is loaded on the first paint and shared by every later paint of any
  // gallery window.
  static const TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
  C.TileImage(Tile, ClientRect());
}

void TGalleryWindow::ShowBox() {
  // The callback maps Yes and No to their own texts; any other result is recorded as "box: ok".
  ShowMessageDialog(this, "Do you want to overwrite the preset \"Warm Pad\"?\r\n\r\nThe file is replaced at once.",
                    "Save Preset", TMessageKind::Confirmation, TMessageButtons::YesNo,
                    [this](TModalResult R) { LastEvent = R == TModalResult::Yes ? "box: yes" : R == TModalResult::No ? "box: no" : "box: ok"; });
}
