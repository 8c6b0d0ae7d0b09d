/*
 * The editor window has a heading bar with a menu button, the product name, a preset-name button
 * and a timed info line, above the base editor's main panel. It links parameter controls to the
 * plug-in. ControlMouseDown, ControlChanged and UpdateControl carry values, MIDI-learn presses,
 * Ctrl-click resets and host automation gestures. FGesture lists the parameters in the current
 * gesture, so host updates do not overwrite them. BuildMenu builds the drop-down menu once,
 * ddmMenuPopup refreshes its checks, visibility and submenus each time it opens, and most items
 * forward to plug-in commands. A zoom resizes the host frame before the window's scale changes.
 */
#include "klVSTEditorMenu.h"

#include <algorithm>
#include <cmath>

#include "klCommon.h"
#include "klFiles.h"
#include "klMessageBox.h"
#include "klMidiCommon.h"
#include "klParameterTable.h"
#include "klPathText.h"
#include "klScopedValue.h"
#include "klShell.h"
#include "klEditorHosting.h"
#include "klZoom.h"

namespace {

constexpr int kSwShowNormal = 1;
// The heading spans the full width at this height; SetMainPanelTop(45) leaves a 4-pixel gap below
// it.
constexpr int kHeadingHeight = 41;
// After a zoom that would make the editor larger than the screen has room for.
constexpr const char* kZoomTooLarge = "% (too large for this screen)";
// Wheel notches and held keys come a little apart: a pause this long ends their run.
constexpr int kGestureQuietMs = 500;

const TColor kWhite = RGBA(255, 255, 255);
const TColor kSilver = RGBA(192, 192, 192);

// The text with its last character (not byte) removed.
std::string WithoutLastCharacter(const std::string& Text) {
  // Works on code points so that a multi-byte UTF-8 character is never split: "né" becomes "n".
  std::u32string C = Utf8ToCodepoints(Text);
  if (!C.empty()) C.pop_back();
  return CodepointsToUtf8(C);
}

// "&" shown as it stands on a button, which would otherwise take it for an accelerator mark.
std::string LiteralAmpersands(const std::string& Text) {
  std::string R;
  for (char Ch : Text) {
    R += Ch;
    // Each ampersand is doubled: "R&D" becomes "R&&D".
    if (Ch == '&') R += '&';
  }
  return R;
}

// The lowest-octave items: caption and value.
struct TOctaveItem {
  const char* Caption;
  int32_t Value;
};
// Each item's Tag holds its value, which ddmMenuPopup compares with DisplayOctaveOffset.
constexpr TOctaveItem kOctaveItems[] = {{"0", 0}, {"-1", -1}, {"-2", -2}};

// The skin items: caption and tag (the skin index).
struct TSkinItem {
  const char* Caption;
  int Tag;
};
// The tags are the indices ChooseSkin receives.
constexpr TSkinItem kSkinItems[] = {{"Carbon", 0}, {"Dark", 1}, {"Light", 2}, {"Luna", 3}, {"Smokey", 4}};

}  // namespace

TfrmVSTEditorMenu::TfrmVSTEditorMenu(IEditorPlugin& Plugin) : TfrmVSTEditorBase(Plugin) {
  panMain->Alpha = 225;
  panMain->BorderVisible = true;

  panHeading = Add<TklGuiPanel>();
  panHeading->Name = "panHeading";
  panHeading->BorderRadius = 2;
  panHeading->BorderWidth = 1;
  panHeading->PanelColor = kWhite;
  panHeading->BorderColor = kWhite;
  panHeading->Transparent = true;
  panHeading->Loaded();
  // Only a left release inside the heading counts as a click on it.
  panHeading->OnMouseUp = [this](TWidget*, TMouseButton B, TShiftState, int X, int Y) {
    if (B == TMouseButton::Left && panHeading->ClientRect().Contains(X, Y)) panHeadingClick();
  };

  btnMenu = panHeading->Add<TklMenuButton>();
  btnMenu->Name = "btnMenu";
  btnMenu->SetBounds({6, 8, 26, 26});
  // The button opens ddmMenu.
  btnMenu->DropDownMenu = &ddmMenu;
  btnMenu->Loaded();

  lblName = panHeading->Add<TLabel>();
  lblName->Name = "lblName";
  lblName->Font = {"Tahoma", 21, true};
  lblName->ShowAccelChar = false;
  lblName->AutoSize = true;
  lblName->SetBounds({40, 9, 0, 0});
  lblName->SetCaption(Plugin.ProductTitle());

  btnPresets = panHeading->Add<TklSpTBXSpeedButton>("-");
  btnPresets->Name = "btnPresets";
  btnPresets->SetBounds({226, 8, 205, 26});
  btnPresets->Font = {"Segoe UI", 13, true};
  btnPresets->DropDownArrow = false;
  btnPresets->OnClick = [this](TWidget*) { btnPresetsClick(); };

  panInfo = panHeading->Add<TklGuiPanel>();
  panInfo->Name = "panInfo";
  panInfo->SetBounds({453, 8, 197, 26});
  panInfo->BorderRadius = 6;
  panInfo->PanelColor = kSilver;
  panInfo->PanelGroupColor = true;
  panInfo->Loaded();

  lblInfo = panInfo->Add<TLabel>();
  lblInfo->Name = "lblInfo";
  lblInfo->SetBounds({6, 6, 186, 14});
  lblInfo->Alignment = TTextAlign::Center;
  lblInfo->Font = {"Tahoma", 11, false};
  lblInfo->ShowAccelChar = false;

  // The info line clears after 3 s unless learning is under way.
  timInfo.SetInterval(3000);
  timInfo.OnTimer = [this](TTimer*) { timInfoTimer(); };
  // When no gesture event arrives for kGestureQuietMs, the wheel or key run ends.
  timGesture.SetInterval(kGestureQuietMs);
  timGesture.OnTimer = [this](TTimer*) { EndGesture(); };

  BuildMenu();
  SetMainPanelTop(45);
  SetBounds({0, 0, 656, 396});
  // The path is resolved once; each menu popup checks again that the file is there.
  UserGuidePath = FindUserGuide();
}

TfrmVSTEditorMenu::~TfrmVSTEditorMenu() {
  // No learning and no gesture outlives the window.
  EndGesture(false);
  timInfo.SetEnabled(false);
  // Learning is switched off with the window.
  Plugin().SetLearnMode(lmNone);
}

void TfrmVSTEditorMenu::SetBounds(const TRect& R) {
  TfrmVSTEditorBase::SetBounds(R);
  panHeading->SetBounds({0, 0, R.W, kHeadingHeight});
}

std::string TfrmVSTEditorMenu::FindUserGuide() const {
  // Looks first in the plug-in's base folder, then in the folder of the library file; "" if the
  // guide is in neither.
  const std::string& File = Plugin().UserGuideFile();
  std::string Path = Plugin().BaseFolder() + File;
  if (FileIsPresent(Path)) return Path;
  std::string Library = LibraryFilePath();
  if (!Library.empty()) {
    // NameStart marks where the file name begins, so the substring keeps just the folder part.
    Path = Library.substr(0, NameStart(Library)) + File;
    if (FileIsPresent(Path)) return Path;
  }
  return "";
}

// ---- showing, the info line and the preset button ------------------------------------------------

void TfrmVSTEditorMenu::FormShow() {
  TfrmVSTEditorBase::FormShow();
  UpdatePresetButton();
  ShowInfo("");
}

void TfrmVSTEditorMenu::ShowInfo(const std::string& Text) {
  // Stops the running countdown so that each new text gets its own 3 s.
  timInfo.SetEnabled(false);
  lblInfo->SetCaption(Text);
  if (!Text.empty()) timInfo.SetEnabled(true);
  // Repaints at once when the window is open.
  if (IsOpen()) Update();
}

void TfrmVSTEditorMenu::timInfoTimer() {
  timInfo.SetEnabled(false);
  // A learning prompt stays until the learning ends.
  TLearnMode Mode = Plugin().LearnMode();
  // Re-arms itself during learning, so the learning prompt stays up.
  if (Mode == lmCCLearn || Mode == lmSetCC) timInfo.SetEnabled(true);
  else ShowInfo("");
}

void TfrmVSTEditorMenu::UpdatePresetButton() {
  std::string Name = Plugin().PresetName();
  if (Name.empty()) {
    btnPresets->SetCaption("-");
    return;
  }
  // Trims one character at a time until the name fits, keeping 8 pixels of padding; a 205-wide
  // button leaves 197 pixels of room.
  const int Room = btnPresets->Width() - 8;
  while (!Name.empty() && MeasureText(btnPresets->Font, Name, TAmpersand::Literal) > Room)
    Name = WithoutLastCharacter(Name);
  // Ampersands are doubled only after trimming, because the measuring counts each one as a single
  // literal character.
  btnPresets->SetCaption(LiteralAmpersands(Name));
}

// ---- learning and the parameter binding -------------------------------------------------------

void TfrmVSTEditorMenu::CancelLearn() {
  Plugin().SetLearnMode(lmNone);
  ShowInfo("");
}

void TfrmVSTEditorMenu::LowestOctaveChanged() { ShowInfo(""); }

void TfrmVSTEditorMenu::panMainClick() {
  TfrmVSTEditorBase::panMainClick();
  CancelLearn();
}

bool TfrmVSTEditorMenu::ControlMouseDown(TParameterId Id, const std::function<void()>& Refresh, TShiftState Shift) {
  const int Index = TParameterTable::IndexOf(Id);
  TLearnMode Mode = Plugin().LearnMode();
  // In a learn mode the press goes to learning and the control gets false, as it does after a
  // reset.
  if (Mode == lmCCLearn || Mode == lmSetCC) {
    // Picks the learn target, or asks for the controller number.
    Plugin().LearnControlPressed(Index);
    return false;
  }
  // Ctrl with the left button wraps the reset in its own complete gesture: join, reset, end
  // without refreshing everything, then redraw just this control through Refresh.
  if ((Shift & ssLeft) && (Shift & ssCtrl)) {
    // Ends any earlier run first, so the reset is a gesture of its own.
    EndGesture();
    JoinGesture(Index);
    Plugin().ResetParameter(Index);
    EndGesture(false);
    if (Refresh) Refresh();
    ParameterChanged(Id);
    return false;
  }
  if (Shift & ssLeft) {
    // The press begins the gesture; its release ends it.
    EndGesture();
    // A pointer gesture ends on the left release in MouseReleased, never by the quiet timer.
    FPointerGesture = true;
    JoinGesture(Index);
    Plugin().TouchParameter(Index);
    ParameterChanged(Id);
  }
  return true;
}

void TfrmVSTEditorMenu::ControlChanged(TParameterId Id, IValueControl& Control) {
  if (Updating) return;
  const int Index = TParameterTable::IndexOf(Id);
  // Writes only when the control differs from the plug-in's value, so a value that is merely shown
  // is not written back.
  if (!Control.ShowsValue(Plugin().ParameterValueAt(Index))) {
    // Without a press, a wheel step or key begins a gesture (or goes on with the run's).
    if (!FPointerGesture) timGesture.SetEnabled(true);
    JoinGesture(Index);
    Plugin().SetParameterAt(Index, Control.ControlValue());
  }
  ParameterChanged(Id);
}

void TfrmVSTEditorMenu::UpdateControl(TParameterId Id, IValueControl& Control) {
  // A control under the user's hand keeps what the hand gives it (a host may keep less, as LV2's
  // whole port values): the gesture's end brings it up to date.
  if (InGesture(TParameterTable::IndexOf(Id))) return;
  // Updating stays true while the value is written, so the control's change event returns early in
  // ControlChanged.
  TScopedValue<bool> Scope(Updating, true);
  float Entry = Plugin().ParameterValueAt(TParameterTable::IndexOf(Id));
  if (!Control.ShowsValue(Entry)) Control.SetControlValue(Entry);
}

void TfrmVSTEditorMenu::JoinGesture(int Index) {
  // Ignores a negative index and any parameter already joined, so the host hears each gesture
  // begin once.
  if (Index < 0 || std::find(FGesture.begin(), FGesture.end(), Index) != FGesture.end()) return;
  FGesture.push_back(Index);
  Plugin().ParameterGesture(Index, true);
}

void TfrmVSTEditorMenu::EndGesture(bool Refresh) {
  timGesture.SetEnabled(false);
  FPointerGesture = false;
  std::vector<int> Ended;
  // The swap empties FGesture before the plug-in is called, so InGesture is false during those
  // calls.
  Ended.swap(FGesture);
  // Gestures end in the reverse of the order they began.
  for (auto It = Ended.rbegin(); It != Ended.rend(); ++It) Plugin().ParameterGesture(*It, false);
  // Refreshes only if something ended, bringing up to date the controls that UpdateControl
  // skipped.
  if (Refresh && !Ended.empty()) UpdateControls();
}

bool TfrmVSTEditorMenu::InGesture(int Index) const {
  if (FGesture.empty()) return false;
  return std::find(FGesture.begin(), FGesture.end(), Index) != FGesture.end();
}

void TfrmVSTEditorMenu::MouseReleased(TMouseButton B) {
  TfrmVSTEditorBase::MouseReleased(B);
  // The left release ends a gesture begun by a press.
  if (B == TMouseButton::Left && FPointerGesture) EndGesture();
}

// ---- the main menu -------------------------------------------------------------------------------

void TfrmVSTEditorMenu::BuildMenu() {
  ddmMenu.Font = {"Segoe UI", 12, false};
  ddmMenu.OnPopup = [this](TWidget*) { ddmMenuPopup(); };
  TMenuItem& M = ddmMenu.Items;
  // Adds an item with its Name, wrapping Click if one is given.
  auto Item = [](TMenuItem* Parent, const std::string& Name, const std::string& Caption, std::function<void()> Click) {
    TMenuItem* I = Parent->Add(Caption);
    I->Name = Name;
    if (Click) I->OnItemClick = [Click = std::move(Click)](TMenuItem*) { Click(); };
    return I;
  };
  ddmMenu_Init = Item(&M, "ddmMenu_Init", "Init", [this] { ddmMenu_InitClick(); });
  M.AddSeparator();
  ddmMenu_LoadPreset = Item(&M, "ddmMenu_LoadPreset", "Load Preset", [this] { ddmMenu_LoadPresetClick(); });
  ddmMenu_SavePreset = Item(&M, "ddmMenu_SavePreset", "Save Preset", [this] { ddmMenu_SavePresetClick(); });
  ddmMenu_RestoreFactoryPresets = Item(&M, "ddmMenu_RestoreFactoryPresets", "Restore Factory Presets",
                                       [this] { ddmMenu_RestoreFactoryPresetsClick(); });
  M.AddSeparator();
  ddmMenu_MidiCCLearn = Item(&M, "ddmMenu_MidiCCLearn", "MIDI CC Learn", [this] { ddmMenu_MidiCCLearnClick(); });
  ddmMenu_MidiSetCC = Item(&M, "ddmMenu_MidiSetCC", "MIDI Set CC", [this] { ddmMenu_MidiSetCCClick(); });
  // Has no click of its own: FillMidiCCRemove fills its submenu on each popup.
  ddmMenu_MidiCCRemove = Item(&M, "ddmMenu_MidiCCRemove", "MIDI CC Remove", nullptr);
  M.AddSeparator();
  ddmMain_LowestOctave = Item(&M, "ddmMain_LowestOctave", "Lowest Octave", nullptr);
  TMenuItem** OctaveItems[] = {&ddmMain_LowestOctave_0, &ddmMain_LowestOctave_min1, &ddmMain_LowestOctave_min2};
  const char* OctaveNames[] = {"ddmMain_LowestOctave_0", "ddmMain_LowestOctave_min1", "ddmMain_LowestOctave_min2"};
  for (size_t K = 0; K < std::size(kOctaveItems); ++K) {
    int32_t V = kOctaveItems[K].Value;
    *OctaveItems[K] = Item(ddmMain_LowestOctave, OctaveNames[K], kOctaveItems[K].Caption,
                           [this, V] { ddmMain_LowestOctaveClick(V); });
    (*OctaveItems[K])->Tag = V;
  }
  ddmMain_Skin = Item(&M, "ddmMain_Skin", "Skin", nullptr);
  TMenuItem** SkinItems[] = {&ddmMain_Skin_Carbon, &ddmMain_Skin_Black, &ddmMain_Skin_Light, &ddmMain_Skin_Luna,
                             &ddmMain_Skin_Smokey};
  const char* SkinNames[] = {"ddmMain_Skin_Carbon", "ddmMain_Skin_Black", "ddmMain_Skin_Light", "ddmMain_Skin_Luna",
                             "ddmMain_Skin_Smokey"};
  for (size_t K = 0; K < std::size(kSkinItems); ++K) {
    TMenuItem* I = Item(ddmMain_Skin, SkinNames[K], kSkinItems[K].Caption, nullptr);
    I->Tag = kSkinItems[K].Tag;
    // Every skin item shares one handler, which reads the item's Tag.
    I->OnItemClick = [this](TMenuItem* It) { ddmMain_Skin_CarbonClick(It); };
    *SkinItems[K] = I;
  }
  ddmMain_Zoom = Item(&M, "ddmMain_Zoom", "Zoom", nullptr);
  // Follow System has tag 0; each factor item is tagged with its percentage, which
  // EnableZoomsThatFit relies on.
  Item(ddmMain_Zoom, "ddmMain_Zoom_FollowSystem", "Follow System", [this] { ddmMain_ZoomClick(0); })->Tag = 0;
  for (int32_t F : kZoomFactors)
    Item(ddmMain_Zoom, "ddmMain_Zoom_" + std::to_string(F), std::to_string(F) + "%", [this, F] { ddmMain_ZoomClick(F); })
        ->Tag = F;
  M.AddSeparator();
  ddmMenu_OpenUserGuide = Item(&M, "ddmMenu_OpenUserGuide", "Open User Guide", [this] { ddmMenu_OpenUserGuideClick(); });
  // Kept so the popup can hide it along with the guide item.
  FSeparatorBeforeAbout = M.AddSeparator();
  ddmMenu_About = Item(&M, "ddmMenu_About", "About", [this] { ddmMenu_AboutClick(); });
}

void TfrmVSTEditorMenu::ddmMenuPopup() {
  // The octave submenu is built but always hidden when the menu opens.
  ddmMain_LowestOctave->Visible = false;
  TLearnMode Mode = Plugin().LearnMode();
  // The check and the default mark show the active learn mode.
  ddmMenu_MidiCCLearn->Checked = ddmMenu_MidiCCLearn->Default = Mode == lmCCLearn;
  ddmMenu_MidiSetCC->Checked = ddmMenu_MidiSetCC->Default = Mode == lmSetCC;
  FillMidiCCRemove();
  int8_t Offset = DisplayOctaveOffset.load();
  for (TMenuItem* I : {ddmMain_LowestOctave_0, ddmMain_LowestOctave_min1, ddmMain_LowestOctave_min2})
    I->Checked = I->Tag == Offset;
  // Checks the submenu item whose Tag matches the current skin, then the current zoom.
  ddmMenu.CheckItemsByTag(Plugin().Style(), ddmMain_Skin, false);
  ddmMenu.CheckItemsByTag(Plugin().Zoom(), ddmMain_Zoom, false);
  EnableZoomsThatFit();
  ddmMenu_RestoreFactoryPresets->Visible = Plugin().FactoryPresetCount() > 0;
  // Re-checks that the file exists each time the menu opens.
  bool Guide = !UserGuidePath.empty() && FileIsPresent(UserGuidePath);
  ddmMenu_OpenUserGuide->Visible = Guide;
  // Without the guide its group is empty: one separator stays, not two in a row.
  FSeparatorBeforeAbout->Visible = Guide;
}

void TfrmVSTEditorMenu::EnableZoomsThatFit() {
  for (const auto& Item : ddmMain_Zoom->Items()) {
    if (Item->Tag <= 0) continue;  // Follow System picks one that fits by itself
    // Compares the zoomed unscaled layout size with the screen that holds the native window.
    Item->Enabled = ZoomFits(Item->Tag, TWidget::Width(), TWidget::Height(), NativeWindow());
    // For example, 150 reads "150%" when it fits and "150% (too large for this screen)" when it
    // does not.
    Item->Caption = std::to_string(Item->Tag) + (Item->Enabled ? "%" : kZoomTooLarge);
  }
}

void TfrmVSTEditorMenu::FillMidiCCRemove() {
  // Rebuilt on every popup from the plug-in's current bindings.
  ddmMenu_MidiCCRemove->Clear();
  // Sorted by the controller number written with three digits, then the parameter name.
  std::vector<TMidiCCRemoveEntry> Entries = Plugin().MidiCCRemoveEntries();
  for (size_t K = 0; K < Entries.size(); ++K) {
    // Each item's tag is its position in the sorted list.
    TMenuItem* I = ddmMenu_MidiCCRemove->Add(Entries[K].Caption, int(K));
    // The binding is named by its parameter: it is the same binding whatever the audio thread
    // learned meanwhile.
    I->OnItemClick = [this, Name = Entries[K].ParameterName](TMenuItem*) { Plugin().RemoveMidiCC(Name); };
  }
  // Disabled when there are no bindings to remove.
  ddmMenu_MidiCCRemove->Enabled = !Entries.empty();
}

void TfrmVSTEditorMenu::ddmMenu_InitClick() { Plugin().CmdInit(); }

void TfrmVSTEditorMenu::BrowsePresets() { Plugin().CmdLoadPreset(); }

void TfrmVSTEditorMenu::ddmMenu_SavePresetClick() { Plugin().CmdSavePreset(); }

void TfrmVSTEditorMenu::ddmMenu_RestoreFactoryPresetsClick() { Plugin().CmdRestoreFactoryPresets(); }

void TfrmVSTEditorMenu::ddmMenu_MidiCCLearnClick() { Plugin().CmdMidiCCLearn(); }

void TfrmVSTEditorMenu::ddmMenu_MidiSetCCClick() { Plugin().CmdMidiSetCC(); }

void TfrmVSTEditorMenu::ddmMain_LowestOctaveClick(int32_t Value) {
  Plugin().SetLowestOctave(Value);
  LowestOctaveChanged();
}

void TfrmVSTEditorMenu::ddmMain_Skin_CarbonClick(TMenuItem* Item) { Plugin().ChooseSkin(Item->Tag); }

void TfrmVSTEditorMenu::ddmMain_ZoomClick(int32_t Zoom) {
  Plugin().ChooseZoom(Zoom);
  ApplyZoom();
}

void TfrmVSTEditorMenu::ApplyZoom() {
  // When the chosen zoom gives the scale already in use, nothing changes.
  const double Scale = ZoomScale(Plugin().Zoom(), NativeWindow(), TWidget::Width(), TWidget::Height());
  if (Scale == this->Scale()) return;
  // A 656-by-396 layout at scale 1.5 needs a 984-by-594 window.
  const int W = int(std::lround(TWidget::Width() * Scale)), H = int(std::lround(TWidget::Height() * Scale));
  // The host's frame must grow first: a child window larger than its parent is cut off.
  // Winamp has no host window to ask: the Config window is our own and resizes itself.
  if (!Plugin().RequestEditorSize(W, H) && !ResizeEditorWindow(W, H)) {
    // If neither the host nor the window can be resized, the scale stays as it is and the info
    // line says so.
    ShowInfo("Zoom: takes effect when the editor is opened again");
    return;
  }
  SetScale(Scale);
}

void TfrmVSTEditorMenu::ddmMenu_OpenUserGuideClick() {
  // A ShellOpen result above 32 means the file opened; anything else shows an error box.
  if (ShellOpen(UserGuidePath, "", "", kSwShowNormal) > 32) return;
  Plugin().MessagePresenter().ShowMessageBoxAsync(NativeWindow(), "Error opening file.\r\n\r\n\"" + UserGuidePath + "\"",
                                                  "Open User Guide", TMsgKind::Information, TMsgButtons::OK,
                                                  nullptr);
}

void TfrmVSTEditorMenu::ddmMenu_AboutClick() {
  // The two carriage returns leave an empty line between the version and the build date.
  std::string Text = Plugin().ProductTitle() + " v" + Plugin().PluginVersion() + "\r\rBuild date: " + LibraryDateText();
  Plugin().MessagePresenter().ShowMessageBoxAsync(NativeWindow(), Text, "About", TMsgKind::Information,
                                                  TMsgButtons::OK, nullptr);
}
