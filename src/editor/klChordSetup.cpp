#include "klChordSetup.h"

#include <cstdio>

#include "klChordCollector.h"
#include "klCommon.h"
#include "klMidiCommon.h"
#include "klPlatform.h"
#include "klSkin.h"

namespace {
// The form's fonts.
const TFont kHeadingFont{"Tahoma", 16, true};
const TFont kLabelFont{"Segoe UI", 13, true};
const TFont kFieldFont{"Segoe UI", 12, true};
const TFont kInfoFont{"Tahoma", 11, false};

const char* const kKeyNames[TfrmChordSetup::kRows] = {"C", "C#", "D", "D#", "E", "F",
                                                      "F#", "G", "G#", "A", "A#", "B"};

// A row's chord is heard from the row's key in middle C's octave (MIDI 60 to 71).
constexpr int32_t kMiddleC = 60;

// The row's buttons at the right edge: the chord menu outermost, the learn button beside it.
constexpr int kRowButtonWidth = 24, kLearnGap = 4;

// Rows start at 65, one every 27 pixels.
int RowTop(int Row) { return 65 + 27 * Row; }
// The heading keeps clear of the panel's top edge, which it would touch at 0.
constexpr int kHeadingTop = 9;

std::string TwoDigits(int N) {
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%02d", N);
  return Buf;
}

// The panel of the page; the form lays its rows out whenever it changes size.
class TChordSetupPanel : public TklGuiPanel {
public:
  std::function<void()> OnResize;
  void SetBounds(const TRect& R) override {
    bool Resized = R.W != Width() || R.H != Height();
    TklGuiPanel::SetBounds(R);
    if (Resized && OnResize) OnResize();
  }
};

// Tags of the row menu: dictionary entries carry their index.
constexpr int kNoChordTag = -1;
constexpr int kGroupTag = -2;

TLabel* AddLabel(TWidget* Parent, const std::string& Caption, const TRect& R, const TFont& Font) {
  auto* L = Parent->Add<TLabel>(Caption);
  L->Font = Font;
  L->ShowAccelChar = false;
  L->SetBounds(R);
  return L;
}

bool AnyButtonDown() {
  TPlatform& P = Platform();
  return P.IsLeftButtonDown() || P.IsRightButtonDown();
}
}  // namespace

TfrmChordSetup::TfrmChordSetup(IEditorPlugin& Plugin) : TWindow(TWindowKind::Page), FPlugin(Plugin) {
  Name = "frmChordSetup";
  TWidget::SetBounds({0, 0, kWidth, kHeight});
  FormCreate();
}

TfrmChordSetup::~TfrmChordSetup() {
  // Gone with the editor, without closing: no learning and no preview outlive the page.
  if (FLearnRow >= 0) FPlugin.LearnChord(-1);
  if (!FClosing) FPlugin.ReleasePreview();
}

// ---- creation -----------------------------------------------------------------------------------

void TfrmChordSetup::FormCreate() {
  FBackground = TImage::FromResource("artwork/EditorBackground.png");
  FChordList = std::make_unique<TChordList>();
  CreateControls();
  BuildChordMenu();
  FClickOutside.MouseBusy = false;
  FClickOutside.OnClose = [this] { Close(); };
  FMenuWatch.SetInterval(100);
  FMenuWatch.OnTimer = [this](TTimer*) { MenusSettled(); };
}

void TfrmChordSetup::CreateControls() {
  auto* Panel = Add<TChordSetupPanel>();
  panPanel = Panel;
  panPanel->Name = "panPanel";
  panPanel->Alpha = 225;
  panPanel->BorderRadius = 5;
  panPanel->BorderWidth = 1;
  panPanel->PanelColor = RGBA(255, 255, 255);
  panPanel->BorderColor = RGBA(255, 255, 255);
  panPanel->Transparent = true;
  panPanel->Loaded();

  lblHeading = AddLabel(panPanel, "Chord Setup", {0, kHeadingTop, kWidth - 6, 19}, kHeadingFont);
  lblHeading->Name = "lblHeading";
  lblHeading->Alignment = TTextAlign::Center;
  lblChordName = AddLabel(panPanel, "Chord Name", {46, 42, 129, 16}, kLabelFont);
  lblChordName->Name = "lblChordName";
  lblNotes = AddLabel(panPanel, "Notes", {242, 42, 57, 16}, kLabelFont);
  lblNotes->Name = "lblNotes";

  for (int I = 0; I < kRows; ++I) {
    const std::string N = TwoDigits(I);
    // As high as the fields, so that the key's name stands centred beside them.
    lblRow[size_t(I)] = AddLabel(panPanel, kKeyNames[I], {12, RowTop(I), 37, 23}, kLabelFont);
    lblRow[size_t(I)]->Name = I == 8 ? "llb08" : "lbl" + N;  // the form's own spelling of row 8

    TEdit* NameField = panPanel->Add<TEdit>();
    NameField->Name = "txtName" + N;
    NameField->Font = kFieldFont;
    NameField->TabStop = true;
    NameField->SetBounds({46, RowTop(I), 191, 23});
    txtName[size_t(I)] = NameField;

    TEdit* NotesField = panPanel->Add<TEdit>();
    NotesField->Name = "txtNotes" + N;
    NotesField->Font = kFieldFont;
    NotesField->TabStop = true;
    NotesField->SetBounds({242, RowTop(I), 245, 23});
    txtNotes[size_t(I)] = NotesField;

    auto* Learn = panPanel->Add<TklChordLearnButton>();
    Learn->Name = "btnLearnChord" + N;
    Learn->SetBounds({495 - kRowButtonWidth - kLearnGap, RowTop(I), kRowButtonWidth, 23});
    Learn->OnClick = [this, I](TWidget*) { btnLearnChordClick(I); };
    btnLearnChord[size_t(I)] = Learn;

    auto* Menu = panPanel->Add<TklMenuButton>();
    Menu->Name = "btnMenu" + N;
    Menu->SetBounds({495, RowTop(I), 24, 23});
    Menu->Loaded();
    Menu->OnClick = [this, I](TWidget*) { btnMenuClick(I); };
    btnMenu[size_t(I)] = Menu;
  }

  lblOctaveSwitch = AddLabel(panPanel, "Octave Switch", {46, 402, 110, 21}, kLabelFont);
  lblOctaveSwitch->Name = "lblOctaveSwitch";

  inputOctaveSwitch = panPanel->Add<TklNumericInput>();
  inputOctaveSwitch->Name = "inputOctaveSwitch";
  inputOctaveSwitch->SetBounds({46, 426, 50, 24});
  inputOctaveSwitch->SetMinValue(0);
  inputOctaveSwitch->SetMaxValue(10);
  inputOctaveSwitch->Center = true;
  inputOctaveSwitch->SetBorderColor(SkinColor(TSkinRole::clWindowFrame));
  inputOctaveSwitch->SetBorderWidth(1);
  inputOctaveSwitch->SetColor(SkinColor(TSkinRole::clWindow));
  inputOctaveSwitch->SetFont(kFieldFont, SkinColor(TSkinRole::clWindowText));
  inputOctaveSwitch->SetHighlight(false);
  inputOctaveSwitch->HighlightColor = RGBA(0, 0, 0);
  inputOctaveSwitch->OnGetText = [this](TklNumericInput*, float V, std::string& T) { inputOctaveSwitchGetText(V, T); };
  inputOctaveSwitch->OnGetTextMenu = inputOctaveSwitch->OnGetText;
  inputOctaveSwitch->OnPopupPopupMenu = [this](TklNumericInput*, TPopupMenu*) { MenuOpened(); };
  inputOctaveSwitch->Loaded();

  btnLearn = panPanel->Add<TklSpTBXSpeedButton>("Learn");
  btnLearn->Name = "btnLearn";
  btnLearn->Font = kFieldFont;
  btnLearn->SetBounds({103, 426, 47, 25});
  btnLearn->OnClick = [this](TWidget*) { btnLearnClick(); };

  btnBack = panPanel->Add<TklSpTBXSpeedButton>("&Back");
  btnBack->Name = "btnBack";
  btnBack->Font = kFieldFont;
  btnBack->SetBounds({329, 402, 104, 26});
  btnBack->OnClick = [this](TWidget*) { Close(); };

  panInfo = panPanel->Add<TklGuiPanel>();
  panInfo->Name = "panInfo";
  panInfo->BorderRadius = 6;
  panInfo->PanelColor = RGBA(192, 192, 192);
  panInfo->PanelGroupColor = true;
  panInfo->Loaded();
  panInfo->SetVisible(false);
  lblInfo = AddLabel(panInfo, "", {6, 6, 100, 14}, kInfoFont);
  lblInfo->Name = "lblInfo";
  lblInfo->Alignment = TTextAlign::Center;

  // Every press on the page counts, so that a press that began inside and ends outside never
  // closes it; the octave input's press also ends learning.
  HookMouseBusy(this);
  inputOctaveSwitch->OnMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int) {
    inputOctaveSwitchMouseDown();
  };
  // A press on a row's key plays its chord; the key lights up under the pointer to say so.
  for (int I = 0; I < kRows; ++I) {
    TLabel* Key = lblRow[size_t(I)];
    Key->OnMouseDown = [this, I](TWidget*, TMouseButton Button, TShiftState, int, int) {
      FClickOutside.MouseBusy = true;
      if (Button == TMouseButton::Left) PreviewRow(I);
    };
    // Quick presses arrive as double-clicks: each one starts the chord again.
    Key->OnDblClick = [this, I](TWidget*) {
      FClickOutside.MouseBusy = true;
      PreviewRow(I);
    };
    Key->OnMouseEnter = [Key](TWidget*) {
      Key->ColorRole = TSkinRole::Accent;
      Key->Invalidate();
    };
    Key->OnMouseLeave = [Key](TWidget*) {
      Key->ColorRole = TSkinRole::WindowText;
      Key->Invalidate();
    };
  }

  Panel->OnResize = [this] { panPanelResize(); };
  SetBounds(Bounds());
}

void TfrmChordSetup::HookMouseBusy(TWidget* W) {
  W->OnMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int) { FClickOutside.MouseBusy = true; };
  W->OnMouseUp = [this](TWidget*, TMouseButton, TShiftState, int, int) { FClickOutside.MouseBusy = false; };
  W->OnDblClick = [this](TWidget*) { FClickOutside.MouseBusy = true; };  // the second press of a double-click
  for (auto& C : W->Children()) HookMouseBusy(C.get());
}

void TfrmChordSetup::BuildChordMenu() {
  ddmMenu.Font = {"Segoe UI", 12, false};
  ddmMenu.Items.Clear();
  auto AddEntry = [this](TMenuItem* Into, const TChordMenuNode& Node) {
    TMenuItem* Item = Into->Add(Node.Caption, Node.Index);
    Item->OnItemClick = [this](TMenuItem* Chosen) { ChordMenuItemClick(Chosen); };
  };
  for (const TChordMenuNode& Node : ::BuildChordMenu(*FChordList)) {
    switch (Node.Kind) {
      case TChordMenuNode::Separator: ddmMenu.Items.AddSeparator(); break;
      case TChordMenuNode::Item: AddEntry(&ddmMenu.Items, Node); break;
      case TChordMenuNode::Submenu: {
        TMenuItem* Group = ddmMenu.Items.Add(Node.Caption, kGroupTag);
        for (const TChordMenuNode& Entry : Node.Children) AddEntry(Group, Entry);
        break;
      }
    }
  }
  ddmMenu.OnPopup = [this](TWidget*) { ddmMenuPopup(); };
}

// ---- showing ------------------------------------------------------------------------------------

void TfrmChordSetup::ShowOver(TWindow& Owner, std::function<void()> Done) {
  // Over the whole editor, in the editor's own window: it goes wherever the host moves the editor.
  const TRect Area{0, 0, Owner.Width(), Owner.Height()};
  SetBounds(Area);
  FormShow();
  Open(Owner.IsOpen() ? Owner.Native()->NativeHandle() : nullptr, Area, &Owner);
  ShowModal(&Owner, [Done = std::move(Done)](TModalResult) {
    if (Done) Done();
  });
  FClickOutside.Start();
  FormActivate();
}

void TfrmChordSetup::FormShow() { LoadSlots(); }

void TfrmChordSetup::LoadSlots() {
  const TChordSetup Setup = FPlugin.ChordSetupCopy();
  for (int I = 0; I < kRows; ++I) {
    txtName[size_t(I)]->SetText(Setup.Slots[I].Name);
    txtNotes[size_t(I)]->SetText(Setup.Slots[I].GetNotesText());
  }
  inputOctaveSwitch->SetValue(float(Setup.OctaveSwitch));
}

void TfrmChordSetup::FormActivate() {
  // The first name field takes the focus without its text showing selected.
  txtName[0]->SetFocus();
  txtName[0]->Select(0, 0);
}

void TfrmChordSetup::SetBounds(const TRect& R) {
  TWindow::SetBounds(R);
  // Margins 3 at the sides and the bottom, 4 at the top.
  if (panPanel) panPanel->SetBounds({3, 4, R.W - 6, R.H - 7});
}

void TfrmChordSetup::panPanelResize() {
  const int W = panPanel->Width(), H = panPanel->Height();
  lblHeading->SetBounds({0, lblHeading->Top(), W, lblHeading->Height()});
  TklMenuButton* Menu0 = btnMenu[0];
  const int MenuLeft = W - Menu0->Width() - 6;
  const int LearnLeft = MenuLeft - kLearnGap - kRowButtonWidth;
  const int NotesWidth = LearnLeft - 6 - txtNotes[0]->Left();
  for (int I = 0; I < kRows; ++I) {
    TEdit* Notes = txtNotes[size_t(I)];
    Notes->SetBounds({Notes->Left(), Notes->Top(), NotesWidth, Notes->Height()});
    TklChordLearnButton* Learn = btnLearnChord[size_t(I)];
    Learn->SetBounds({LearnLeft, Learn->Top(), Learn->Width(), Learn->Height()});
    TklMenuButton* Menu = btnMenu[size_t(I)];
    Menu->SetBounds({MenuLeft, Menu->Top(), Menu->Width(), Menu->Height()});
  }
  btnBack->SetBounds({W - btnBack->Width() - 8, H - btnBack->Height() - 8, btnBack->Width(), btnBack->Height()});
  // The information line fills the foot of the page up to "Back", from the names' column.
  const int InfoLeft = txtName[0]->Left();
  panInfo->SetBounds({InfoLeft, btnBack->Top(), btnBack->Left() - 12 - InfoLeft, btnBack->Height()});
  lblInfo->SetBounds({6, 6, panInfo->Width() - 12, 14});
}

void TfrmChordSetup::Paint(TCanvas& C) { C.TileImage(FBackground, ClientRect(), "artwork/EditorBackground@2x.png"); }

// ---- rows and their menu ------------------------------------------------------------------------

void TfrmChordSetup::btnMenuClick(int Row) {
  FMenuRow = Row;
  ddmMenu.PopupUnder(btnMenu[size_t(Row)], [this](TMenuItem*) { ddmMenuClosePopup(); });
}

void TfrmChordSetup::ddmMenuPopup() { MenuOpened(); }

void TfrmChordSetup::ddmMenuClosePopup() { MenusSettled(); }

void TfrmChordSetup::ChordMenuItemClick(const TMenuItem* Item) {
  if (FMenuRow < 0 || FMenuRow >= kRows) return;
  TEdit* NameField = txtName[size_t(FMenuRow)];
  TEdit* NotesField = txtNotes[size_t(FMenuRow)];
  if (Item->Tag == kNoChordTag) {
    NameField->SetText("No Chord");
    NotesField->SetText("");
  } else if (Item->Tag >= 0 && Item->Tag < FChordList->Count()) {
    const TChordListItem& Chord = FChordList->Items(Item->Tag);
    NameField->SetText(Chord.Name);
    NotesField->SetText(Chord.GetNotesText());
  }
}

void TfrmChordSetup::MenuOpened() {
  FClickOutside.MouseBusy = true;
  FMenuWatch.SetEnabled(true);
}

void TfrmChordSetup::MenusSettled() {
  // The press that closed a menu is no click outside the page: wait for its release too.
  if (ddmMenu.IsOpen() || inputOctaveSwitch->PopupMenu()->IsOpen() || AnyButtonDown()) return;
  FMenuWatch.SetEnabled(false);
  FClickOutside.MouseBusy = false;
}

// ---- octave switch ------------------------------------------------------------------------------

void TfrmChordSetup::inputOctaveSwitchGetText(float Value, std::string& Text) const {
  Text = IntToText(RoundInt(Value) + DisplayOctaveOffset.load(), false);
}

void TfrmChordSetup::btnLearnClick() {
  EndChordLearning();  // one learning at a time
  if (FPlugin.LearnMode() != lmOctaveLearn) {
    FPlugin.SetLearnMode(lmOctaveLearn);
    inputOctaveSwitch->SetHighlight(true);
  } else {
    FPlugin.SetLearnMode(lmNone);
    inputOctaveSwitch->SetHighlight(false);
  }
}

void TfrmChordSetup::inputOctaveSwitchMouseDown() {
  FClickOutside.MouseBusy = true;
  // Setting the octave by hand ends learning.
  if (FPlugin.LearnMode() == lmOctaveLearn) {
    FPlugin.SetLearnMode(lmNone);
    inputOctaveSwitch->SetHighlight(false);
  }
}

void TfrmChordSetup::SetLearnedOctave(int Octave) {
  inputOctaveSwitch->SetValue(float(Octave));
  inputOctaveSwitch->SetHighlight(false);
}

// ---- chords learned by playing them, and heard ----------------------------------------------------

void TfrmChordSetup::btnLearnChordClick(int Row) {
  if (Row == FLearnRow) return EndChordLearning();
  StartChordLearning(Row);
}

void TfrmChordSetup::StartChordLearning(int Row) {
  EndChordLearning();
  EndOctaveLearning();
  FLearnRow = Row;
  btnLearnChord[size_t(Row)]->SetDown(true);
  FPlugin.LearnChord(Row);
  ShowPageInfo(std::string("Play the chord for ") + kKeyNames[Row] + "\u2026");
}

void TfrmChordSetup::EndChordLearning() {
  if (FLearnRow < 0) return;
  btnLearnChord[size_t(FLearnRow)]->SetDown(false);
  FLearnRow = -1;
  FPlugin.LearnChord(-1);
  ShowPageInfo("");
}

void TfrmChordSetup::EndOctaveLearning() {
  if (FPlugin.LearnMode() != lmOctaveLearn) return;
  FPlugin.SetLearnMode(lmNone);
  inputOctaveSwitch->SetHighlight(false);
}

void TfrmChordSetup::SetLearnedChord(int Row, const std::vector<int32_t>& Notes) {
  if (Row != FLearnRow || Row < 0 || Notes.empty()) return;
  txtName[size_t(Row)]->SetText(LearnedChordName(Notes, *FChordList));
  txtNotes[size_t(Row)]->SetText(LearnedChordNotesText(Notes));
  btnLearnChord[size_t(Row)]->SetDown(false);
  FLearnRow = -1;  // the plug-in has ended it
  ShowPageInfo("");
}

void TfrmChordSetup::PreviewRow(int Row) {
  TChordSwitch Typed;
  Typed.SetNotesText(txtNotes[size_t(Row)]->Text());
  const bool Queued = FPlugin.PreviewChord(kMiddleC + Row, Typed.Notes());
  // A press that cannot be heard says why, on the page's line, unless learning holds the line.
  if (FLearnRow < 0) ShowPageInfo(Queued ? "" : "Chords are heard while the host processes audio");
}

void TfrmChordSetup::ShowPageInfo(const std::string& Text) {
  lblInfo->SetCaption(Text);
  panInfo->SetVisible(!Text.empty());
  panInfo->Invalidate();
}

bool TfrmChordSetup::DialogKey(int Key, TShiftState Shift) {
  if (Key == vk::Escape && FLearnRow >= 0) {
    EndChordLearning();
    return true;
  }
  return TWindow::DialogKey(Key, Shift);
}

// ---- closing ------------------------------------------------------------------------------------

void TfrmChordSetup::Close() {
  if (FClosing || !IsOpen()) return;
  FClosing = true;
  // A chord being learned stays as it was; one still heard ends now.
  EndChordLearning();
  FPlugin.ReleasePreview();
  FClickOutside.Stop();
  FMenuWatch.SetEnabled(false);
  ddmMenu.Close();
  inputOctaveSwitch->PopupMenu()->Close();
  try {
    StoreSlots();
  } catch (...) {
    CloseModal(TModalResult::Cancel);
    throw;
  }
  // Done may free the page (deferred): nothing of it is touched after this.
  CloseModal(TModalResult::Cancel);
}

void TfrmChordSetup::StoreSlots() {
  TChordSetup Setup = FPlugin.ChordSetupCopy();
  for (int I = 0; I < kRows; ++I) {
    Setup.Slots[I].Name = txtName[size_t(I)]->Text();
    Setup.Slots[I].SetNotesText(txtNotes[size_t(I)]->Text());
  }
  Setup.OctaveSwitch = inputOctaveSwitch->ValueAsInteger();
  // One publication: a key played meanwhile finds either the old slots or all of the new ones.
  FPlugin.PublishChordSetup(Setup);
  FPlugin.NotifyStateChanged();
  FPlugin.SetLearnMode(lmNone);
}
