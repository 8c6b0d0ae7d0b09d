#include "klEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "klChordSetup.h"
#include "klCommon.h"
#include "klDesktop.h"
#include "klScopedValue.h"
#include "klStitchedImageList.h"

namespace {

const TColor kWhite = RGBA(255, 255, 255);
const TColor kSilver = RGBA(192, 192, 192);
const TFont kRowFont{"Segoe UI", 13, true};

// Where the rows lie on panMain: 91 pixels apart.
constexpr int kRowPitch = 91;

// The controls of the note rows and the parameter kinds they show.
enum TRowControl { rcStart, rcEnd, rcVelocity, rcVelocityRandom, rcTranspose };
struct TBindingRow {
  TRowControl Control;
  TRowKind Value;
  bool Random;  // a slider's random band: the kind after Value
};
// In the order UpdateControls brings them in.
constexpr TBindingRow kBindingOrder[] = {{rcEnd, rkEnd, true},
                                         {rcStart, rkStart, true},
                                         {rcTranspose, rkStart, false},
                                         {rcVelocity, rkVelocityScale, false},
                                         {rcVelocityRandom, rkVelocityRandom, false}};

// The settings of the bottom bar, left to right: their captions and parameters.
struct TSettingRow {
  const char* Name;  // the label's and the button's name after "lbl" and "btn"
  const char* Caption;
  TGlobalKind Kind;
};
constexpr TSettingRow kSettings[] = {
    {"DelayUnit", "Delays", gkDelayUnit}, {"Strum", "Strum", gkStrum}, {"ProgramSlots", "PC Slots", gkProgramSlots}};
// Between a caption and its button.
constexpr int kCaptionGap = 4;

// The info line's text for a delay.
constexpr const char* kDelayPrefixes[] = {"Note Start: ", "Note Start Random: ", "Note End: ", "Note End Random: "};

// A delay in note values and its band: the band adds its note's length to the delay's, up to a
// whole note. On the slider's scale the band ends where a delay of that length would stand,
// between two note values in proportion to the lengths.
double NoteBandTop(float Value, float Random) {
  return std::min(TNoteValues::Beats(TNoteValues::IndexOf(Value)) + TNoteValues::Beats(TNoteValues::IndexOf(Random)),
                  TNoteValues::Beats(TNoteValues::kCount - 1));
}
float NoteBandEnd(float Value, float Random) {
  const double Top = NoteBandTop(Value, Random);
  int K = 0;
  while (K + 1 < TNoteValues::kCount - 1 && TNoteValues::Beats(K + 1) <= Top) ++K;
  const double From = TNoteValues::Beats(K), To = TNoteValues::Beats(K + 1);
  return float((K + std::clamp((Top - From) / (To - From), 0.0, 1.0)) * TNoteValues::kStep);
}
// The note value whose band, added to the delay, comes nearest to ending at End.
float NoteBandRandom(float Value, float End) {
  const double Wanted = TNoteValues::Beats(TNoteValues::IndexOf(End)) - TNoteValues::Beats(TNoteValues::IndexOf(Value));
  int Best = 0;
  for (int K = 1; K < TNoteValues::kCount; ++K)
    if (std::abs(TNoteValues::Beats(K) - Wanted) < std::abs(TNoteValues::Beats(Best) - Wanted)) Best = K;
  return TNoteValues::ValueOf(Best);
}

std::string Plain(double V) { return IntToText(RoundInt(V), false); }
std::string Signed(double V) { return IntToText(RoundInt(V), true); }

TLabel* AddLabel(TWidget* Parent, const std::string& Name, const std::string& Caption, const TRect& R,
                 const TFont& Font) {
  auto* L = Parent->Add<TLabel>(Caption);
  L->Name = Name;
  L->Font = Font;
  L->ShowAccelChar = false;
  L->SetBounds(R);
  return L;
}

// A row's widget, named after its kind and the row number ("sliderEnd3").
template <class T>
T* Named(T* W, const std::string& Kind, int Row) {
  W->Name = Kind + std::to_string(Row + 1);
  return W;
}

}  // namespace

TfrmEditor::TfrmEditor(IEditorPlugin& Plugin) : TfrmVSTEditorMenu(Plugin) {
  SetBounds({0, 0, kWidth, kHeight});
  // The heading bar widened to the page.
  btnPresets->SetBounds({244, 8, 221, 26});
  panInfo->SetBounds({481, 8, 220, 26});
  lblInfo->SetBounds({6, 6, 209, 14});

  for (int Row = 0; Row < kRowCount; ++Row) BuildRow(Row);

  lblTranspose = AddLabel(panMain, "lblTranspose", "Transpose", {66, 471, 67, 21}, kRowFont);
  inputTranspose = panMain->Add<TklNumericInput>();
  inputTranspose->Name = "inputTranspose";
  inputTranspose->SetBounds({137, 470, 50, 24});
  inputTranspose->SetMinValue(-36);
  inputTranspose->SetMaxValue(36);
  inputTranspose->Center = true;
  inputTranspose->SetBorderColor(SkinColor(TSkinRole::clWindowFrame));
  inputTranspose->SetBorderWidth(1);
  inputTranspose->SetColor(SkinColor(TSkinRole::clWindow));
  inputTranspose->SetFont({"Segoe UI", 12, true}, SkinColor(TSkinRole::clWindowText));
  inputTranspose->SetHighlight(false);
  inputTranspose->HighlightColor = RGBA(0, 0, 0);
  inputTranspose->OnGetText = [](TklNumericInput*, float V, std::string& T) { T = TransposeText(V); };
  inputTranspose->OnGetTextMenu = [](TklNumericInput*, float V, std::string& T) { T = TransposeMenuText(RoundInt(V)); };
  inputTranspose->OnGetPopupGroup = [](TklNumericInput*, int V, std::string& G) { G = TransposeGroup(V); };
  inputTranspose->Loaded();

  btnSetup = panMain->Add<TklSpTBXSpeedButton>("Chord Setup");
  btnSetup->Name = "btnSetup";
  btnSetup->SetBounds({590, 470, 104, 26});
  btnSetup->Font = {"Segoe UI", 13, true};
  btnSetup->DropDownArrow = false;
  btnSetup->OnClick = [this](TWidget*) { OpenChordSetup(); };

  BuildSettings();
  BuildBindings();
}

void TfrmEditor::BuildSettings() {
  TLabel** Labels[] = {&lblDelayUnit, &lblStrum, &lblProgramSlots};
  TklChoiceButton** Buttons[] = {&btnDelayUnit, &btnStrum, &btnProgramSlots};
  // Measured, then spread evenly over the room between the transpose input and "Chord Setup".
  const int Left = inputTranspose->Left() + inputTranspose->Width(), Right = btnSetup->Left();
  int Used = 0;
  for (size_t K = 0; K < std::size(kSettings); ++K) {
    const TSettingRow& S = kSettings[K];
    const int CaptionWidth = MeasureText(kRowFont, S.Caption) + 2;
    *Labels[K] = AddLabel(panMain, std::string("lbl") + S.Name, S.Caption, {0, 471, CaptionWidth, 21}, kRowFont);
    auto* B = panMain->Add<TklChoiceButton>();
    B->Name = std::string("btn") + S.Name;
    B->Font = {"Segoe UI", 13, true};
    B->Menu().Font = ddmMenu.Font;
    B->SetChoices(TParameterTable::Of(TParameterId::Of(S.Kind)).Choices);
    B->SetBounds({0, 470, B->WidthForChoices(), 24});  // as high as the transpose input beside them
    *Buttons[K] = B;
    Used += CaptionWidth + kCaptionGap + B->Width();
  }
  const int Gap = (Right - Left - Used) / int(std::size(kSettings) + 1);
  int X = Left + Gap;
  for (size_t K = 0; K < std::size(kSettings); ++K) {
    TLabel* L = *Labels[K];
    TklChoiceButton* B = *Buttons[K];
    L->SetBounds({X, L->Top(), L->Width(), L->Height()});
    X += L->Width() + kCaptionGap;
    B->SetBounds({X, B->Top(), B->Width(), B->Height()});
    X += B->Width() + Gap;
  }
}

TfrmEditor::~TfrmEditor() {
  // The page goes with the window, without telling a window that is going away; what the user
  // typed on it is stored first, as "&Back" stores it, so a host closing the editor loses nothing.
  FClosing = true;
  if (ChordSetupPage) {
    try {
      ChordSetupPage->Close();
    } catch (...) {
      // Nothing may leave the host's close call.
    }
  }
  ChordSetupPage = nullptr;
  FChordSetupPage.reset();
}

void TfrmEditor::BuildRow(int Row) {
  TNoteRow& R = Rows[Row];
  const int Y = Row * kRowPitch;
  // The row labels and the "Vel Scale" labels stand at the same x in every row, so that their
  // columns line up (and "Vel Scale" stays centred over its knob).
  const std::string N = std::to_string(Row + 1);
  R.lblNote = AddLabel(panMain, "lblNote" + N, "Note " + N, {7, 20 + Y, 52, 24}, {"Segoe UI", 15, true});

  R.panNote = Named(panMain->Add<TklGuiPanel>(), "panNote", Row);
  R.panNote->SetBounds({66, 9 + Y, 628, 85});
  R.panNote->Alpha = 50;
  R.panNote->BorderRadius = 1;
  R.panNote->BorderWidth = 1;
  R.panNote->PanelColor = kSilver;
  R.panNote->BorderColor = kWhite;
  R.panNote->Transparent = true;
  R.panNote->PanelGroupColor = true;
  R.panNote->Loaded();

  R.lblStartNote = AddLabel(R.panNote, "lblStartNote" + N, "Start Delay", {9, 13, 72, 21}, kRowFont);
  R.lblEndNote = AddLabel(R.panNote, "lblEndNote" + N, "End Delay", {9, 50, 66, 21}, kRowFont);
  R.lblVelocity = AddLabel(R.panNote, "lblVelocity" + N, "Vel Scale", {491, 9, 59, 21}, kRowFont);
  R.lblVelocityRandom = AddLabel(R.panNote, "lblVelocityRandom" + N, "Random", {563, 9, 55, 21}, kRowFont);

  auto Slider = [&](const char* Name, int Top) {
    auto* S = Named(R.panNote->Add<TklSlider>(), Name, Row);
    S->SetBounds({87, Top, 386, 24});
    S->SetBorderColor(SkinColor(TSkinRole::clWindowFrame));
    S->SetBorderWidth(1);
    S->SetColor(SkinColor(TSkinRole::clWindow));
    S->SetFont({"Segoe UI", 12, true}, SkinColor(TSkinRole::clWindowText));
    S->SetMinValue(0);
    S->SetMaxValue(1000);
    S->SetRandomColor(SkinColor(TSkinRole::clMoneyGreen));
    S->SetValueColor(SkinColor(TSkinRole::clActiveCaption));
    S->ShowPopup = true;
    S->SetShowText(true);
    S->SetUseRandom(true);
    S->OnGetText = [this](TklSlider*, float V, float Rnd, std::string& T) {
      T = FNoteValues ? NoteSliderText(V, Rnd) : SliderText(V, Rnd);
    };
    S->OnPopulatePopupMenu = [this](TklSlider* Sender, TPopupMenu* Menu) { PopulateDelayMenu(Sender, Menu); };
    S->Loaded();
    return S;
  };
  R.sliderStart = Slider("sliderStart", 12);
  R.sliderEnd = Slider("sliderEnd", 49);

  auto Dial = [&](const char* Name, int Left, double Min, double Max, int Strip) {
    auto* D = Named(R.panNote->Add<TklGuiStitchedDial>(), Name, Row);
    D->BeginLoad();
    D->SetBounds({Left, 29, 48, 48});
    D->SetMin(Min);
    D->SetMax(Max);
    D->Color = RGBA(0, 0, 0, 0);
    D->Transparent = true;
    D->ScrollRange = 600;
    D->WheelStep = 0.2;
    D->DefaultValue = 0;
    D->SetValue(0);
    D->ImageList = &EditorStitchedImages();
    D->SetImageIndex(Strip);
    D->Loaded();
    return D;
  };
  R.dialVelocity = Dial("dialVelocity", 496, -100, 100, 1);
  R.dialVelocityRandom = Dial("dialVelocityRandom", 565, 0, 200, 0);
}

// ---- the control to parameter map ----------------------------------------------------------------

void TfrmEditor::BuildBindings() {
  for (const TBindingRow& Kind : kBindingOrder) {
    if (Kind.Control == rcTranspose) {
      FBindings.push_back({inputTranspose, inputTranspose, TParameterId::Transpose(), nullptr, std::nullopt});
      continue;
    }
    for (int Row = 0; Row < kRowCount; ++Row) {
      const TNoteRow& R = Rows[Row];
      const TParameterId Value = TParameterId::Note(Row, Kind.Value);
      switch (Kind.Control) {
        case rcStart:
        case rcEnd: {
          TklSlider* S = Kind.Control == rcStart ? R.sliderStart : R.sliderEnd;
          FBindings.push_back({S, S, Value, &S->RandomBand(), TParameterId::Note(Row, TRowKind(Kind.Value + 1))});
          break;
        }
        default: {
          TklGuiStitchedDial* D = Kind.Control == rcVelocity ? R.dialVelocity : R.dialVelocityRandom;
          FBindings.push_back({D, D, Value, nullptr, std::nullopt});
        }
      }
    }
  }
  for (auto [B, Kind] : {std::pair{btnDelayUnit, gkDelayUnit}, {btnStrum, gkStrum}, {btnProgramSlots, gkProgramSlots}})
    FBindings.push_back({B, B, TParameterId::Of(Kind), nullptr, std::nullopt});
  // The handlers, one of a kind for all controls; each finds its binding by index (the table is complete).
  for (size_t K = 0; K < FBindings.size(); ++K) {
    const TBinding& B = FBindings[K];
    B.Shows->BeforeMouseDownEvent() = [this, K](TWidget*, TMouseButton Button, TShiftState Shift, int, int,
                                                bool& Continue) {
      Continue = BindingMouseDown(FBindings[K], Button, Shift);
    };
    B.Shows->ValueChangeEvent() = [this, K](TWidget*) { ControlChanged(FBindings[K].Value, *FBindings[K].Shows); };
    if (B.ShowsRandom)
      B.ShowsRandom->ValueChangeEvent() = [this, K](TWidget*) {
        ControlChanged(*FBindings[K].Random, *FBindings[K].ShowsRandom);
      };
    B.Shows->SetWheelStepEvent([this] { FocusControlUnderCursor(); });
  }
}

IValueControl* TfrmEditor::ControlOf(TParameterId Id) const {
  for (const TBinding& B : FBindings) {
    if (B.Value == Id) return B.Shows;
    if (B.Random && *B.Random == Id) return B.ShowsRandom;
  }
  return nullptr;
}

bool TfrmEditor::BindingMouseDown(const TBinding& B, TMouseButton Button, TShiftState Shift) {
  // The shift state holds the pressed button too, whatever the window system reported.
  Shift |= Button == TMouseButton::Left ? ssLeft : Button == TMouseButton::Right ? ssRight : ssMiddle;
  const TParameterId Id = B.Random && (Shift & ssAlt) ? *B.Random : B.Value;
  return ControlMouseDown(Id, [this, &B] { RefreshBinding(B); }, Shift);
}

void TfrmEditor::RefreshBinding(const TBinding& B) {
  UpdateControl(B.Value, *B.Shows);
  if (B.Random) UpdateControl(*B.Random, *B.ShowsRandom);
}

void TfrmEditor::UpdateControls() {
  for (const TBinding& B : FBindings) RefreshBinding(B);
  ApplyDelayUnit();
}

void TfrmEditor::ApplyDelayUnit() {
  const bool NoteValues =
      RoundInt(Plugin().ParameterValueAt(TParameterTable::IndexOf(TParameterId::Of(gkDelayUnit)))) == duNoteValues;
  if (NoteValues == FNoteValues) return;
  FNoteValues = NoteValues;
  for (const TNoteRow& R : Rows)
    for (TklSlider* S : {R.sliderStart, R.sliderEnd}) {
      S->Step = NoteValues ? TNoteValues::kStep : 0;
      S->OnGetBandEnd = NoteValues ? NoteBandEnd : std::function<float(float, float)>();
      S->OnGetBandRandom = NoteValues ? NoteBandRandom : std::function<float(float, float)>();
      // The band is shown anew from its parameter: milliseconds stop it at the maximum, note
      // values do not.
      {
        TScopedValue<bool> Scope(Updating, true);
        S->SetRandom(0);
      }
      UpdateControl(TParameterId::Note(int(&R - Rows), S == R.sliderStart ? rkStartRandom : rkEndRandom),
                    S->RandomBand());
      TPopupMenu* Menu = S->PopupMenu();
      if (Menu) {
        if (Menu->IsOpen()) Menu->Close();
        Menu->Items.Clear();
        PopulateDelayMenu(S, Menu);
      }
      S->Invalidate();
    }
}

// ---- texts ---------------------------------------------------------------------------------------

std::string TfrmEditor::SliderText(float Value, float Random) {
  int32_t V = RoundInt(Value), R = RoundInt(Random);
  std::string Text = IntToText(V, false);
  if (R > 0) Text += " ms <=> " + IntToText(V + R, false);
  return Text + " ms";
}

std::string TfrmEditor::NoteSliderText(float Value, float Random) {
  const int V = TNoteValues::IndexOf(Value), R = TNoteValues::IndexOf(Random);
  std::string Text = TNoteValues::Text(V);
  if (R == 0) return Text;
  // The band adds up to the random's length to the delay's, as the notes are played.
  const double Top = NoteBandTop(Value, Random);
  for (int K = V; K < TNoteValues::kCount; ++K)
    if (std::abs(TNoteValues::Beats(K) - Top) < 1e-9) return Text + " <=> " + TNoteValues::Text(K);
  return Text + " <=> " + Text + " + " + TNoteValues::Text(R);
}

std::string TfrmEditor::TransposeText(float Value) { return Signed(Value); }

std::string TfrmEditor::TransposeMenuText(int Value) {
  if (Value == 0) return "0";
  // Padded with two spaces for the missing digit, so the column lines up in a proportional font.
  std::string Digits = std::to_string(Value < 0 ? -Value : Value);
  std::string Sign = Value < 0 ? "\u2212" : "+";
  if (Digits.size() == 1) return "  " + Sign + Digits;
  return Sign + Digits;
}

std::string TfrmEditor::TransposeGroup(int Value) { return Value < 0 ? "< 0" : Value == 0 ? "= 0" : "> 0"; }

void TfrmEditor::PopulateDelayMenu(TklSlider* Slider, TPopupMenu* Menu) {
  if (FNoteValues) {
    auto AddNoteValues = [](TMenuItem* Into, std::function<void(TMenuItem*)> Click) {
      for (int K = TNoteValues::kCount - 1; K >= 0; --K)
        Into->Add(TNoteValues::Text(K), RoundInt(TNoteValues::ValueOf(K)))->OnItemClick = Click;
    };
    AddNoteValues(&Menu->Items, [Slider](TMenuItem* I) { Slider->PopupValueClick(I); });
    AddNoteValues(Menu->Items.Add("Random"), [Slider](TMenuItem* I) { Slider->PopupRandomClick(I); });
    return;
  }
  std::vector<int> Values;
  for (int V = 1000; V >= 0; V -= V > 250 ? 50 : 25) Values.push_back(V);
  auto Caption = [](int V) {
    std::string Digits = std::to_string(V);
    return std::string(2 * (4 - Digits.size()), ' ') + Digits;
  };
  for (int V : Values)
    Menu->Items.Add(Caption(V), V)->OnItemClick = [Slider](TMenuItem* I) { Slider->PopupValueClick(I); };
  TMenuItem* Random = Menu->Items.Add("Random");
  for (int V : Values)
    Random->Add(Caption(V), V)->OnItemClick = [Slider](TMenuItem* I) { Slider->PopupRandomClick(I); };
}

void TfrmEditor::ParameterChanged(TParameterId Id) {
  IValueControl* Shows = ControlOf(Id);
  if (!Shows) return;
  const float Value = Shows->ControlValue();
  if (Id.IsTranspose()) return ShowInfo("Transpose: " + Signed(Value));
  if (Id.IsGlobal()) {
    const TParameterInfo& Info = TParameterTable::Of(Id);
    if (Id == TParameterId::Of(gkDelayUnit)) ApplyDelayUnit();
    return ShowInfo(Info.Name + ": " + TParameterTable::TextOf(Info, Value));
  }
  if (Id.Kind <= rkEndRandom) {
    if (FNoteValues) return ShowInfo(kDelayPrefixes[Id.Kind] + TNoteValues::Text(TNoteValues::IndexOf(Value)));
    return ShowInfo(kDelayPrefixes[Id.Kind] + Plain(Value) + " ms");
  }
  if (Id.Kind == rkVelocityRandom) return ShowInfo("Velocity Random: " + Plain(Value));
  // The scale with the band its randomness adds, which stops at +100 %.
  int32_t S = RoundInt(Value);
  int32_t R = RoundInt(Plugin().ParameterValueAt(TParameterTable::IndexOf(TParameterId::Note(Id.Row, rkVelocityRandom))));
  std::string Text = "Velocity Scale: " + IntToText(S, true) + "%";
  if (R != 0) {
    if (S + R > 100) R = 100 - S;
    Text += " <=> " + IntToText(S + R, true) + "%";
  }
  ShowInfo(Text);
}

// ---- the info line, showing and the menu ---------------------------------------------------------

void TfrmEditor::ShowInfo(const std::string& Text) {
  TfrmVSTEditorMenu::ShowInfo(Text.empty() ? "Chord: " + Plugin().SelectedChordName() : Text);
}

void TfrmEditor::FormShow() {
  TfrmVSTEditorMenu::FormShow();
  ShowInfo("");
}

void TfrmEditor::ddmMenuPopup() {
  TfrmVSTEditorMenu::ddmMenuPopup();
  ddmMain_LowestOctave->Visible = true;
}

// ---- the chord setup page ------------------------------------------------------------------------

void TfrmEditor::OpenChordSetup() {
  if (ChordSetupPage) return;
  FChordSetupPage = std::make_unique<TfrmChordSetup>(Plugin());
  ChordSetupPage = FChordSetupPage.get();
  try {
    ChordSetupPage->ShowOver(*this, [this] { ChordSetupClosed(); });
  } catch (...) {
    // A page that could not be shown is freed all the same; the error must not reach the host.
    ChordSetupClosed();
  }
}

void TfrmEditor::ChordSetupClosed() {
  if (FClosing || !ChordSetupPage) return;
  ChordSetupPage = nullptr;
  // The page may be inside its own event: it is freed once that is over.
  TDesktop::Get().DeferDelete(std::move(FChordSetupPage));
  ShowInfo("");
}

void TfrmEditor::SetLearnedOctave(int Octave) {
  if (ChordSetupPage) ChordSetupPage->SetLearnedOctave(Octave);
}

void TfrmEditor::SetLearnedChord(int Row, const std::vector<int32_t>& Notes) {
  if (ChordSetupPage) ChordSetupPage->SetLearnedChord(Row, Notes);
}
