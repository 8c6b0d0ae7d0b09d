// The chord setup page over a real plug-in instance: slots typed and picked from the dictionary,
// closing by "&Back" and by a click beside the page, and the octave switch learned from a key.
#include <filesystem>
#include <tuple>

#include "klChordSetup.h"
#include "klCommon.h"
#include "klDesktop.h"
#include "klHeadless.h"
#include "klMidiCommon.h"
#include "klSkin.h"
#include "plugin/PluginFixture.h"

namespace {

constexpr int kEditorWidth = 708, kEditorHeight = 552;

// The note editor as far as the page needs it: a window of the editor's size that opens the page
// over its client area, frees it once it has closed, and hands learned octaves on to it.
class TNoteEditorStandIn : public TWindow, public IPluginEditor {
public:
  explicit TNoteEditorStandIn(IEditorPlugin& Plugin) : TWindow(TWindowKind::Child), FPlugin(Plugin) {
    TWidget::SetBounds({0, 0, kEditorWidth, kEditorHeight});
  }
  void OpenChordSetup() {
    Owned = std::make_unique<TfrmChordSetup>(FPlugin);
    Page = Owned.get();
    Page->ShowOver(*this, [this] {
      Page = nullptr;
      ++Closes;
      TDesktop::Get().DeferDelete(std::move(Owned));
    });
  }
  // As the editor going away does: the page is freed without being closed.
  void FreePage() {
    Page = nullptr;
    Owned.reset();
  }
  TfrmChordSetup* Page = nullptr;
  int Closes = 0;

  int Width() const override { return TWidget::Width(); }
  int Height() const override { return TWidget::Height(); }
  void Idle() override { Platform().Idle(); }
  void ShowInfo(const std::string&) override {}
  void UpdatePresetButton() override {}
  void UpdateControls() override {}
  bool ChordSetupPageOpen() const override { return Page != nullptr; }
  void SetLearnedOctave(int Octave) override {
    if (Page) Page->SetLearnedOctave(Octave);
  }
  void SetLearnedChord(int Row, const std::vector<int32_t>& Notes) override {
    if (Page) Page->SetLearnedChord(Row, Notes);
  }
  void FocusControlUnderMouse() override {}
  void* NativeWindow() const override { return const_cast<TNoteEditorStandIn*>(this); }

private:
  IEditorPlugin& FPlugin;
  std::unique_ptr<TfrmChordSetup> Owned;
};

// What a window of the host beside the plug-in saw of one press.
struct THostPress {
  TMouseButton Button;
  bool PageOpen;
  std::string Slot0Name;  // the plug-in's slot 0 at that moment
};

class ChordSetupTest : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&P);
    ActivateSkin("Carbon");
    Create();
    Plugin->SetLowestOctave(-2);
    Editor = std::make_unique<TNoteEditorStandIn>(*Plugin);
    Editor->Open(nullptr, {0, 0, kEditorWidth, kEditorHeight});
    Plugin->SetEditorForm(Editor.get());
  }
  void TearDown() override {
    Plugin->SetEditorForm(nullptr);
    HostWindow.reset();
    Editor.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
    PluginFixture::TearDown();
  }

  TfrmChordSetup& OpenPage() {
    Editor->OpenChordSetup();
    return *Editor->Page;
  }
  TChordSetup Slots() const { return Plugin->ChordSetupCopy(); }
  // A window of the host's to the right of the plug-in, recording the presses it gets.
  TPoint OpenHostWindow() {
    HostWindow = std::make_unique<TWindow>(TWindowKind::Dialog);
    HostWindow->Open(nullptr, {800, 40, 300, 300});
    HostWindow->OnMouseDown = [this](TWidget*, TMouseButton B, TShiftState, int, int) {
      HostPresses.push_back({B, Editor->Page != nullptr, Slots().Slots[0].Name});
    };
    return {900, 140};
  }
  TPoint Centre(TWidget* W) const {
    TRect R = W->WindowRect(), S = W->Window()->ScreenBounds();
    return {S.X + R.X + R.W / 2, S.Y + R.Y + R.H / 2};
  }
  // Replaces a field's text as the user does: click into it, select all, type.
  void TypeInto(TEdit* Field, const std::string& Text) {
    P.Click(Centre(Field));
    P.Key('A', ssCtrl);
    if (Text.empty()) P.Key(vk::Delete);
    else P.Type(Text);
  }
  // Picks an item of the open row menu by its captions, level by level, with the mouse.
  void PickFromMenu(TfrmChordSetup& Page, const std::vector<std::string>& Path) {
    const TMenuItem* Level = &Page.ddmMenu.Items;
    for (size_t Depth = 0; Depth < Path.size(); ++Depth) {
      auto Windows = Page.ddmMenu.OpenWindows();
      ASSERT_GT(Windows.size(), Depth) << Path[Depth];
      TRect M = Windows[Depth]->ScreenBounds();
      // Menu rows: 4 pixels of padding, items 24 high, separators 9.
      int Y = M.Y + 4;
      const TMenuItem* Found = nullptr;
      for (const auto& Item : Level->Items()) {
        if (Item->Caption == Path[Depth]) {
          Found = Item.get();
          Y += 12;
          break;
        }
        Y += Item->IsSeparator() ? 9 : 24;
      }
      ASSERT_NE(Found, nullptr) << Path[Depth];
      if (Depth + 1 < Path.size()) P.MouseMove({M.X + 40, Y});
      else P.Click({M.X + 40, Y});
      Level = Found;
    }
  }
  // A note-on as the host sends it, through the plug-in's MIDI input.
  void HostNoteOn(uint8_t Note, uint8_t Velocity = 100) {
    TVstMidiEvent E{};
    E.type = vst::kVstMidiType;
    E.byteSize = sizeof(TVstMidiEvent);
    E.midiData[0] = 0x90;
    E.midiData[1] = Note;
    E.midiData[2] = Velocity;
    TVstEvents List{};
    List.numEvents = 1;
    List.events[0] = reinterpret_cast<TVstEvent*>(&E);
    Dispatch(vst::effProcessEvents, 0, 0, &List, 0);
  }
  void HostNoteOff(uint8_t Note) { HostNoteOn(Note, 0); }
  void HostEditIdle() { Dispatch(vst::effEditIdle, 0, 0, nullptr, 0); }
  // Note events that reached the host, as (status, note, velocity).
  std::vector<std::tuple<int, int, int>> SentNotes() const {
    std::vector<std::tuple<int, int, int>> R;
    for (const auto& S : Host.Sent)
      if ((S.Status & 0xE0) == 0x80) R.push_back({S.Status, S.Data1, S.Data2});
    return R;
  }
  TColor PixelOf(TfrmChordSetup& Page, TWidget* W, int X, int Y) {
    TRect R = W->WindowRect();
    return Page.Render().Pixel(R.X + X, R.Y + Y);
  }

  THeadlessPlatform P{{0, 0, 1280, 800}, {40, 40}};
  std::unique_ptr<TNoteEditorStandIn> Editor;
  std::unique_ptr<TWindow> HostWindow;
  std::vector<THostPress> HostPresses;
};

TEST_F(ChordSetupTest, CoversTheEditorModallyAndShowsEverySlot) {
  TfrmChordSetup& Page = OpenPage();
  EXPECT_EQ(Page.ScreenBounds(), Editor->ScreenBounds());
  EXPECT_EQ(Editor->ModalChild(), &Page);
  EXPECT_FALSE(Editor->AcceptsInput());

  const TChordSetup Defaults = TChordSetup::Defaults();
  const char* Keys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  for (int I = 0; I < TfrmChordSetup::kRows; ++I) {
    EXPECT_EQ(Page.lblRow[size_t(I)]->Caption(), Keys[I]);
    EXPECT_EQ(Page.txtName[size_t(I)]->Text(), Defaults.Slots[I].Name) << I;
    EXPECT_EQ(Page.txtNotes[size_t(I)]->Text(), Defaults.Slots[I].GetNotesText()) << I;
  }
  EXPECT_EQ(Page.txtNotes[8]->Text(), "0,4,7,11,14");
  EXPECT_EQ(Page.lblRow[8]->Name, "llb08");
  EXPECT_EQ(Page.lblHeading->Caption(), "Chord Setup");
  EXPECT_EQ(Page.lblChordName->Caption(), "Chord Name");
  EXPECT_EQ(Page.lblNotes->Caption(), "Notes");
  EXPECT_EQ(Page.lblOctaveSwitch->Caption(), "Octave Switch");
  EXPECT_EQ(Page.btnLearn->Caption(), "Learn");
  EXPECT_EQ(Page.btnBack->Caption(), "&Back");
  EXPECT_EQ(Page.inputOctaveSwitch->Value(), 7);
  EXPECT_EQ(Page.inputOctaveSwitch->DisplayText(), "5");
  EXPECT_FALSE(Page.inputOctaveSwitch->Highlight());
  // The first name field has the focus, its text not selected.
  EXPECT_TRUE(Page.txtName[0]->Focused());
  EXPECT_EQ(Page.txtName[0]->SelLength(), 0);
  EXPECT_FALSE(Page.MouseBusy());
}

TEST_F(ChordSetupTest, LaysTheRowsOutForThePanelWidth) {
  TfrmChordSetup& Page = OpenPage();
  const int W = kEditorWidth - 6, H = kEditorHeight - 7;
  EXPECT_EQ(Page.panPanel->Bounds(), (TRect{3, 4, W, H}));
  EXPECT_EQ(Page.lblHeading->Bounds(), (TRect{0, 9, W, 19}));
  for (int I = 0; I < TfrmChordSetup::kRows; ++I) {
    EXPECT_EQ(Page.txtName[size_t(I)]->Bounds(), (TRect{46, 65 + 27 * I, 191, 23}));
    // The learn button takes its width and a gap from the notes field.
    EXPECT_EQ(Page.txtNotes[size_t(I)]->Bounds(), (TRect{242, 65 + 27 * I, W - 242 - 24 - 12 - 28, 23}));
    EXPECT_EQ(Page.btnMenu[size_t(I)]->Bounds(), (TRect{W - 24 - 6, 65 + 27 * I, 24, 23}));
    EXPECT_EQ(Page.btnLearnChord[size_t(I)]->Bounds(), (TRect{W - 24 - 6 - 4 - 24, 65 + 27 * I, 24, 23}));
  }
  EXPECT_EQ(Page.inputOctaveSwitch->Bounds(), (TRect{46, 426, 50, 24}));
  EXPECT_EQ(Page.btnLearn->Bounds(), (TRect{103, 426, 47, 25}));
  EXPECT_EQ(Page.btnBack->Bounds(), (TRect{W - 104 - 8, H - 26 - 8, 104, 26}));
}

TEST_F(ChordSetupTest, TypedSlotsReachThePluginInOneStepAtClose) {
  HostNoteOn(84 + 4);  // a switch key selects slot 4 before the page opens
  ASSERT_EQ(Slots().SelectedIndex, 4);
  TfrmChordSetup& Page = OpenPage();
  TypeInto(Page.txtName[1], "  Open Fifth ");
  TypeInto(Page.txtNotes[1], "0 7 12 200 x");
  TypeInto(Page.txtName[10], "");
  TypeInto(Page.txtNotes[10], "-12, 0,7");
  // Nothing reaches the slots while the page is open.
  EXPECT_EQ(Slots().Slots[1].Name, "Sus 2");
  EXPECT_EQ(Slots().Slots[10].GetNotesText(), "0,3,7,10,14");
  size_t Automations = Host.Automations.size();
  const int StateChanges = Host.StateChanges;

  P.Click(Centre(Page.btnBack));
  EXPECT_EQ(Editor->Page, nullptr);
  EXPECT_EQ(Editor->Closes, 1);
  EXPECT_TRUE(Editor->AcceptsInput());
  TChordSetup Now = Slots();
  EXPECT_EQ(Now.Slots[1].Name, "  Open Fifth ");  // as typed
  EXPECT_EQ(Now.Slots[1].GetNotesText(), "0,7,12");
  EXPECT_EQ(Now.Slots[10].Name, "");
  EXPECT_EQ(Now.Slots[10].GetNotesText(), "-12,0,7");
  EXPECT_EQ(Now.Slots[0], TChordSetup::Defaults().Slots[0]);
  EXPECT_EQ(Now.SelectedIndex, 4);  // the selected slot stays
  EXPECT_EQ(Now.OctaveSwitch, 7);
  EXPECT_EQ(Host.StateChanges, StateChanges + 1);  // the host hears of the change
  EXPECT_EQ(Host.Automations.size(), Automations) << "and no parameter is written for it";
}

struct TMenuCase {
  int Row;
  std::vector<std::string> Path;
  std::string Name, Notes;
};

TEST_F(ChordSetupTest, TheRowMenuFillsTheRowThatDroppedIt) {
  const TMenuCase Cases[] = {
      {0, {"No Chord"}, "No Chord", ""},
      {11, {"Augmented"}, "Augmented", "0,4,8"},
      {3, {"Thirteenth", "Dominant 13"}, "Dominant 13", "0,4,7,10,14,17,21"},
      {6, {"Seventh", "Half Diminished 7 (m7b5)"}, "Half Diminished 7 (m7b5)", "0,3,6,10"},
      {9, {"Suspended", "Sus 2"}, "Sus 2", "0,2,7"},
  };
  TfrmChordSetup& Page = OpenPage();
  for (const TMenuCase& C : Cases) {
    P.Click(Centre(Page.btnMenu[size_t(C.Row)]));
    ASSERT_TRUE(Page.ddmMenu.IsOpen()) << C.Name;
    EXPECT_TRUE(Page.MouseBusy());
    // The menu drops down below the button of its row.
    TRect B = Page.btnMenu[size_t(C.Row)]->WindowRect(), S = Page.ScreenBounds();
    EXPECT_EQ(Page.ddmMenu.OpenWindows()[0]->ScreenBounds().Y, S.Y + B.Bottom());
    PickFromMenu(Page, C.Path);
    EXPECT_FALSE(Page.ddmMenu.IsOpen());
    EXPECT_FALSE(Page.MouseBusy());
    EXPECT_EQ(Page.txtName[size_t(C.Row)]->Text(), C.Name);
    EXPECT_EQ(Page.txtNotes[size_t(C.Row)]->Text(), C.Notes);
  }
  EXPECT_EQ(Page.txtName[1]->Text(), "Sus 2");  // other rows untouched
  EXPECT_EQ(Slots().Slots[0].Name, "Major");   // and the slots too, until the page closes
  P.Key('B', ssAlt);
  ASSERT_EQ(Editor->Page, nullptr);
  TChordSetup Now = Slots();
  for (const TMenuCase& C : Cases) {
    EXPECT_EQ(Now.Slots[C.Row].Name, C.Name);
    EXPECT_EQ(Now.Slots[C.Row].GetNotesText(), C.Notes);
  }
  EXPECT_EQ(Now.Slots[0].Notes().Count(), 0);
}

TEST_F(ChordSetupTest, TheRowMenuHoldsTheDictionaryInGroups) {
  TfrmChordSetup& Page = OpenPage();
  const auto& Top = Page.ddmMenu.Items.Items();
  std::vector<std::string> Captions;
  int Entries = 0;
  for (const auto& I : Top) {
    Captions.push_back(I->Caption);
    if (I->HasSubmenu()) {
      for (const auto& E : I->Items()) {
        EXPECT_EQ(Page.ChordList().Items(E->Tag).Group, I->Caption);
        EXPECT_EQ(Page.ChordList().Items(E->Tag).Name, E->Caption);
        EXPECT_EQ(E->Tag, Entries++);
      }
    } else if (!I->IsSeparator() && I->Tag >= 0) {
      EXPECT_EQ(I->Tag, Entries++);
    }
  }
  EXPECT_EQ(Entries, 54);
  EXPECT_EQ(Captions, (std::vector<std::string>{"No Chord", "-", "Fifth", "Fifth Octave", "Major", "Minor", "Augmented",
                                                "Diminished", "Suspended", "Added", "Sixth", "Seventh", "Ninth",
                                                "Eleventh", "Thirteenth"}));
  EXPECT_EQ(Top[0]->Tag, -1);
}

TEST_F(ChordSetupTest, ClosingWithoutChangeRewritesEverySlotAndNotifies) {
  TChordSetup Edited = Slots();
  Edited.Slots[5].SetNotesText("-12,0,7");
  Edited.Slots[5].Name = "Wide";
  Edited.OctaveSwitch = 2;
  Plugin->PublishChordSetup(Edited);
  const TChordSetup Before = Slots();
  Plugin->SetLearnMode(lmOctaveLearn);
  size_t Automations = Host.Automations.size();
  const int StateChanges = Host.StateChanges;

  TfrmChordSetup& Page = OpenPage();
  EXPECT_EQ(Page.inputOctaveSwitch->DisplayText(), "0");
  P.Key('B', ssAlt);
  ASSERT_EQ(Editor->Page, nullptr);
  TChordSetup After = Slots();
  for (int I = 0; I < TChordSetup::kCount; ++I) EXPECT_EQ(After.Slots[I], Before.Slots[I]) << I;
  EXPECT_EQ(After.OctaveSwitch, 2);
  EXPECT_EQ(Host.StateChanges, StateChanges + 1);
  EXPECT_EQ(Host.Automations.size(), Automations);
  EXPECT_EQ(Plugin->LearnMode(), 0);
}

struct TOctaveTextCase {
  int LowestOctave;
  int Value;
  std::string Text;
};

TEST_F(ChordSetupTest, TheOctaveSwitchIsShownFromTheLowestOctave) {
  const TOctaveTextCase Cases[] = {{-2, 7, "5"}, {-1, 7, "6"}, {0, 7, "7"}, {-2, 0, "\u22122"}, {-1, 10, "9"}};
  for (const TOctaveTextCase& C : Cases) {
    Plugin->SetLowestOctave(C.LowestOctave);
    TChordSetup S = Slots();
    S.OctaveSwitch = C.Value;
    Plugin->PublishChordSetup(S);
    TfrmChordSetup& Page = OpenPage();
    EXPECT_EQ(Page.inputOctaveSwitch->DisplayText(), C.Text);
    // The value menu reads the same way: its first item is the top of the range.
    EXPECT_EQ(Page.inputOctaveSwitch->PopupMenu()->Items.Items().front()->Caption,
              PadLeft(IntToText(10 + C.LowestOctave, false), "\u2007", 2));  // figure spaces line them up
    Page.Close();
    P.Idle();
  }
}

TEST_F(ChordSetupTest, AnOctaveLearnedFromAPlayedKeyReachesThePageAtEditIdle) {
  TfrmChordSetup& Page = OpenPage();
  TColor Plain = PixelOf(Page, Page.inputOctaveSwitch, 3, 3);
  P.Click(Centre(Page.btnLearn));
  EXPECT_EQ(Plugin->LearnMode(), 3);
  EXPECT_TRUE(Page.inputOctaveSwitch->Highlight());
  EXPECT_EQ(PixelOf(Page, Page.inputOctaveSwitch, 3, 3), Page.inputOctaveSwitch->HighlightColor);
  EXPECT_NE(Page.inputOctaveSwitch->HighlightColor, Plain);

  HostNoteOn(60);
  EXPECT_EQ(Plugin->LearnMode(), 0);
  EXPECT_EQ(Page.inputOctaveSwitch->Value(), 7);  // not before the editor's idle
  EXPECT_TRUE(Queue().empty());                    // the learning key does not sound
  HostEditIdle();
  EXPECT_EQ(Page.inputOctaveSwitch->Value(), 5);
  EXPECT_EQ(Page.inputOctaveSwitch->DisplayText(), "3");
  EXPECT_FALSE(Page.inputOctaveSwitch->Highlight());
  EXPECT_EQ(PixelOf(Page, Page.inputOctaveSwitch, 3, 3), Plain);
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), -1);

  // Until the page closes the plug-in plays from the old octave switch.
  EXPECT_EQ(Slots().OctaveSwitch, 7);
  HostNoteOn(84 + 2);
  EXPECT_EQ(Slots().SelectedIndex, 2);
  P.Click(Centre(Page.btnBack));
  EXPECT_EQ(Slots().OctaveSwitch, 5);
  EXPECT_EQ(Slots().SelectedIndex, 2);
  HostNoteOn(60 + 9);
  EXPECT_EQ(Slots().SelectedIndex, 9);
}

TEST_F(ChordSetupTest, AnOctaveCaughtAfterThePageClosedIsDropped) {
  TfrmChordSetup& Page = OpenPage();
  P.Click(Centre(Page.btnLearn));
  P.Click(Centre(Page.btnBack));
  EXPECT_EQ(Plugin->LearnMode(), 0);  // closing ends learning
  Plugin->SetLearnMode(lmOctaveLearn);            // and should a key be caught anyway, nobody takes it
  HostNoteOn(30);
  HostEditIdle();
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), -1);
  EXPECT_EQ(Slots().OctaveSwitch, 7);
}

TEST_F(ChordSetupTest, LearnPressedTwiceOrAPressOnTheInputEndsLearning) {
  for (bool ByInput : {false, true}) {
    TfrmChordSetup& Page = OpenPage();
    P.Click(Centre(Page.btnLearn));
    ASSERT_EQ(Plugin->LearnMode(), 3);
    P.Click(Centre(ByInput ? static_cast<TWidget*>(Page.inputOctaveSwitch) : Page.btnLearn));
    EXPECT_EQ(Plugin->LearnMode(), 0) << ByInput;
    EXPECT_FALSE(Page.inputOctaveSwitch->Highlight()) << ByInput;
    HostNoteOn(100);
    HostEditIdle();
    EXPECT_EQ(Page.inputOctaveSwitch->Value(), 7) << ByInput;
    Page.Close();
    P.Idle();
  }
}

TEST_F(ChordSetupTest, TheOctaveInputSetByHandIsStoredRounded) {
  TfrmChordSetup& Page = OpenPage();
  TPoint C = Centre(Page.inputOctaveSwitch);
  P.MouseDown(C);
  for (int Step = 1; Step <= 9; ++Step) P.MouseMove({C.X, C.Y - Step}, ssLeft);  // up by 2.25
  P.MouseUp({C.X, C.Y - 9});
  EXPECT_FLOAT_EQ(Page.inputOctaveSwitch->Value(), 9.25f);
  EXPECT_EQ(Page.inputOctaveSwitch->DisplayText(), "7");
  P.Click(Centre(Page.btnBack));
  EXPECT_EQ(Slots().OctaveSwitch, 9);
}

TEST_F(ChordSetupTest, AClickBesideThePageClosesItAndThenReachesTheWindowThere) {
  for (TMouseButton Button : {TMouseButton::Left, TMouseButton::Right}) {
    HostPresses.clear();
    TPoint Beside = OpenHostWindow();
    TfrmChordSetup& Page = OpenPage();
    const std::string Name = Button == TMouseButton::Left ? "Left" : "Right";
    TypeInto(Page.txtName[0], Name);
    P.MouseDown(Beside, Button);
    P.Advance(100);  // the page looks for presses beside it every 100 ms
    P.MouseUp(Beside, Button);
    EXPECT_EQ(Editor->Page, nullptr);
    EXPECT_EQ(Slots().Slots[0].Name, Name);
    EXPECT_TRUE(Editor->AcceptsInput());
    // The click arrives again once the page has gone and the slots are stored.
    ASSERT_FALSE(HostPresses.empty());
    const THostPress& Last = HostPresses.back();
    EXPECT_EQ(Last.Button, Button);
    EXPECT_FALSE(Last.PageOpen);
    EXPECT_EQ(Last.Slot0Name, Name);
    P.Advance(500);
    EXPECT_EQ(Editor->Closes, Button == TMouseButton::Left ? 1 : 2);
  }
}

TEST_F(ChordSetupTest, APressThatBeganOnThePageNeverClosesIt) {
  TfrmChordSetup& Page = OpenPage();
  const std::vector<TWidget*> Starts = {Page.panPanel, Page.lblHeading, Page.lblRow[4], Page.txtName[2],
                                        Page.txtNotes[7], Page.btnMenu[5], Page.inputOctaveSwitch,
                                        Page.btnLearn, Page.btnBack};
  const TPoint Outside{1000, 700};
  for (TWidget* W : Starts) {
    TPoint From = Centre(W);
    if (W == Page.panPanel) From = {Page.ScreenBounds().X + 300, Page.ScreenBounds().Y + 500};
    P.MouseDown(From);
    EXPECT_TRUE(Page.MouseBusy()) << W->Name;
    P.MouseMove(Outside, ssLeft);
    P.Advance(300);
    P.MouseUp(Outside);
    P.Advance(300);
    ASSERT_NE(Editor->Page, nullptr) << W->Name;
    EXPECT_FALSE(Page.MouseBusy()) << W->Name;
  }
  EXPECT_EQ(Slots().Slots[0].Name, "Major");
  EXPECT_EQ(Plugin->LearnMode(), 0);
}

TEST_F(ChordSetupTest, APressThatClosesAMenuOfThePageLeavesThePageOpen) {
  TPoint Beside = OpenHostWindow();
  for (bool ValueMenu : {false, true}) {
    TfrmChordSetup& Page = OpenPage();
    TPopupMenu* Menu = ValueMenu ? Page.inputOctaveSwitch->PopupMenu() : &Page.ddmMenu;
    if (ValueMenu) P.Click(Centre(Page.inputOctaveSwitch), TMouseButton::Right);
    else P.Click(Centre(Page.btnMenu[2]));
    ASSERT_TRUE(Menu->IsOpen()) << ValueMenu;
    EXPECT_TRUE(Page.MouseBusy()) << ValueMenu;
    P.MouseDown(Beside);
    EXPECT_FALSE(Menu->IsOpen()) << ValueMenu;
    P.Advance(300);
    P.MouseUp(Beside);
    P.Advance(300);
    ASSERT_NE(Editor->Page, nullptr) << ValueMenu;
    EXPECT_FALSE(Page.MouseBusy()) << ValueMenu;
    // The next press beside it closes it.
    P.Click(Beside);
    P.Advance(100);
    EXPECT_NE(Editor->Page, nullptr);  // a click already over when the page looks is no press
    P.MouseDown(Beside);
    P.Advance(100);
    P.MouseUp(Beside);
    EXPECT_EQ(Editor->Page, nullptr) << ValueMenu;
  }
}

TEST_F(ChordSetupTest, TheStoredSlotsComeBackThroughTheHostChunk) {
  TfrmChordSetup& Page = OpenPage();
  TypeInto(Page.txtName[7], "Stack of Fourths");
  TypeInto(Page.txtNotes[7], "0,5,10,15,-7");
  P.Click(Centre(Page.btnMenu[11]));
  PickFromMenu(Page, {"Eleventh", "Dominant 9#11"});
  P.Click(Centre(Page.btnLearn));
  HostNoteOn(40);
  HostEditIdle();
  P.Click(Centre(Page.btnBack));
  const TChordSetup Stored = Slots();
  ASSERT_EQ(Stored.OctaveSwitch, 3);
  ASSERT_EQ(Stored.Slots[7].GetNotesText(), "0,5,10,15,-7");

  void* Data = nullptr;
  intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
  ASSERT_GT(Size, 0);
  std::vector<uint8_t> Chunk(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
  Plugin->SetEditorForm(nullptr);
  Editor.reset();
  TDesktop::Get().Settle();

  Create();  // a new instance, as a host makes when it reopens the project
  ASSERT_EQ(Slots().Slots[7].Name, "Dominant 7");
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Chunk.size()), Chunk.data(), 0);
  const TChordSetup Loaded = Slots();
  for (int I = 0; I < TChordSetup::kCount; ++I) EXPECT_EQ(Loaded.Slots[I], Stored.Slots[I]) << I;
  EXPECT_EQ(Loaded.OctaveSwitch, Stored.OctaveSwitch);
  EXPECT_EQ(Loaded.SelectedIndex, Stored.SelectedIndex);
  void* Again = nullptr;
  intptr_t AgainSize = Dispatch(vst::effGetChunk, 1, 0, &Again, 0);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(Again), static_cast<uint8_t*>(Again) + AgainSize), Chunk);
}

TEST_F(ChordSetupTest, TheToolkitStaysSilentWhileThePageExists) {
  WarningBeep();
  EXPECT_EQ(P.Beeps, 1);
  TfrmChordSetup& Page = OpenPage();
  WarningBeep();
  EXPECT_EQ(P.Beeps, 1);
  Page.Close();
  WarningBeep();  // closed but not yet freed: still silent
  EXPECT_EQ(P.Beeps, 1);
  P.Idle();
  WarningBeep();
  EXPECT_EQ(P.Beeps, 2);
}

// The page in each skin, written as pictures to look at: plain, learning a row's chord, learning
// the octave with the row menu open.
TEST_F(ChordSetupTest, RendersInEverySkin) {
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "harmolo-chord-setup";
  std::filesystem::create_directories(Folder);
  for (const TSkin& Skin : Skins()) {
    ActivateSkin(Skin.Name());
    TfrmChordSetup& Page = OpenPage();
    TRect S = Page.ScreenBounds();
    TImage Plain = Page.Render();
    Plain.SavePng((Folder / (Skin.Name() + ".png")).string());
    // The panel leaves the tile showing at the margins and covers it inside.
    EXPECT_NE(Plain.Pixel(1, 1), Plain.Pixel(300, 30)) << Skin.Name();

    // Learning the E row's chord, with the pointer over the A row's key, which lights up.
    P.Click(Centre(Page.btnLearnChord[4]));
    P.MouseMove(Centre(Page.lblRow[9]));
    Page.Render().SavePng((Folder / (Skin.Name() + "-learn.png")).string());
    EXPECT_TRUE(Page.panInfo->Visible()) << Skin.Name();

    P.Click(Centre(Page.btnLearn));
    P.Click(Centre(Page.btnMenu[4]));
    PickFromMenu(Page, {"Seventh"});  // hover: the submenu opens
    TRect Area = S;
    for (TWindow* M : Page.ddmMenu.OpenWindows()) Area = Area.Union(M->ScreenBounds().Inflate(8));
    P.Screenshot(Area).SavePng((Folder / (Skin.Name() + "-menu.png")).string());
    Page.ddmMenu.Close();
    Page.Close();
    P.Idle();
  }
}

// ---- chords learned by playing them -------------------------------------------------------------

struct TLearnCase {
  int Row;
  std::vector<std::pair<int, bool>> Keys;  // note, down
  std::string Name, Notes;
};

TEST_F(ChordSetupTest, AChordPlayedIntoARowFillsItWithOffsetsAndAName) {
  const TLearnCase Cases[] = {
      {3, {{64, true}, {60, true}, {67, true}, {60, false}, {67, false}, {64, false}}, "Major", "0,4,7"},
      // Keys held together count, though the first is up before the last goes down.
      {7, {{62, true}, {66, true}, {62, false}, {69, true}, {72, true}, {66, false}, {72, false}, {69, false}},
       "Dominant 7", "0,4,7,10"},
      // Not in the dictionary: named after its notes, octaves as the lowest octave shows them.
      {0, {{61, true}, {60, true}, {78, true}, {60, false}, {61, false}, {78, false}}, "C3 C#3 F#4", "0,1,18"},
  };
  TfrmChordSetup& Page = OpenPage();
  const TChordSetup Before = Slots();
  for (const TLearnCase& C : Cases) {
    P.Click(Centre(Page.btnLearnChord[size_t(C.Row)]));
    EXPECT_EQ(Page.ChordLearnRow(), C.Row) << C.Name;
    EXPECT_TRUE(Page.btnLearnChord[size_t(C.Row)]->Down()) << C.Name;
    EXPECT_TRUE(Page.panInfo->Visible());
    EXPECT_EQ(Page.lblInfo->Caption(), "Play the chord for " + Page.lblRow[size_t(C.Row)]->Caption() + "\u2026");
    Host.Sent.clear();
    std::vector<std::tuple<int, int, int>> Played;
    for (auto [Note, Down] : C.Keys) {
      HostNoteOn(uint8_t(Note), Down ? 90 : 0);
      Played.push_back({Down ? 0x90 : 0x80, Note, Down ? 90 : 0});
    }
    Block(64);
    EXPECT_EQ(SentNotes(), Played) << C.Name;  // heard as played, no chord made of them
    EXPECT_TRUE(Queue().empty()) << C.Name;
    HostEditIdle();
    EXPECT_EQ(Page.txtName[size_t(C.Row)]->Text(), C.Name);
    EXPECT_EQ(Page.txtNotes[size_t(C.Row)]->Text(), C.Notes);
    EXPECT_EQ(Page.ChordLearnRow(), -1);
    EXPECT_FALSE(Page.btnLearnChord[size_t(C.Row)]->Down());
    EXPECT_FALSE(Page.panInfo->Visible());
    EXPECT_EQ(Plugin->ChordLearnRow(), -1);
    // Learning has ended: the next key plays the selected chord again.
    Host.Sent.clear();
    HostNoteOn(48);
    Block(64);
    HostNoteOff(48);
    Block(64);
    EXPECT_EQ(SentNotes().size(), 6u) << C.Name;
  }
  EXPECT_EQ(Slots().Slots[3], Before.Slots[3]);  // nothing reaches the slots before the page closes

  // Stored with the typed rows in the page's one publication, and so in the host's chunk.
  P.Click(Centre(Page.btnBack));
  void* Data = nullptr;
  intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
  std::vector<uint8_t> Chunk(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
  Plugin->SetEditorForm(nullptr);
  Editor.reset();
  TDesktop::Get().Settle();
  Create();
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Chunk.size()), Chunk.data(), 0);
  for (const TLearnCase& C : Cases) {
    EXPECT_EQ(Slots().Slots[C.Row].Name, C.Name);
    EXPECT_EQ(Slots().Slots[C.Row].GetNotesText(), C.Notes);
  }
}

// Every way out of learning leaves the row as it was, and the keys held meanwhile still have
// their key-ups heard.
TEST_F(ChordSetupTest, LearningEndedWithoutAChordLeavesTheRowAsItWas) {
  enum TWay { Again, Escape, OtherRow, OctaveLearn, Back, PageGone };
  for (TWay Way : {Again, Escape, OtherRow, OctaveLearn, Back, PageGone}) {
    SCOPED_TRACE(Way);
    TfrmChordSetup& Page = OpenPage();
    P.Click(Centre(Page.btnLearnChord[2]));
    Host.Sent.clear();
    HostNoteOn(60);
    HostNoteOn(63);
    switch (Way) {
      case Again: P.Click(Centre(Page.btnLearnChord[2])); break;
      case Escape: P.Key(vk::Escape); break;
      case OtherRow: P.Click(Centre(Page.btnLearnChord[5])); break;
      case OctaveLearn: P.Click(Centre(Page.btnLearn)); break;
      case Back: P.Click(Centre(Page.btnBack)); break;
      case PageGone: Editor->FreePage(); break;
    }
    EXPECT_EQ(Plugin->ChordLearnRow(), Way == OtherRow ? 5 : -1);
    HostNoteOff(60);
    HostNoteOff(63);
    HostEditIdle();
    Block(64);
    EXPECT_EQ(SentNotes(), (std::vector<std::tuple<int, int, int>>{{0x90, 60, 100}, {0x90, 63, 100},
                                                                    {0x80, 60, 0}, {0x80, 63, 0}}));
    if (Editor->Page) {
      EXPECT_EQ(Editor->Page->txtName[2]->Text(), "Minor");
      EXPECT_EQ(Editor->Page->txtNotes[2]->Text(), "0,3,7");
      EXPECT_EQ(Editor->Page->txtName[5]->Text(), "Minor 7");
      EXPECT_FALSE(Editor->Page->btnLearnChord[2]->Down());
      EXPECT_EQ(Editor->Page->ChordLearnRow(), Way == OtherRow ? 5 : -1);
      EXPECT_EQ(Editor->Page->lblInfo->Caption(), Way == OtherRow ? "Play the chord for F\u2026" : "");
      Editor->Page->Close();
      P.Idle();
    }
    EXPECT_EQ(Plugin->ChordLearnRow(), -1);
    EXPECT_EQ(Slots().Slots[2].GetNotesText(), "0,3,7");
    EXPECT_EQ(Slots().Slots[5].GetNotesText(), "0,3,7,10");
  }
}

// A stop with keys held sends them off; learning goes on and takes the next chord played whole,
// not waiting for key-ups of keys the stop has ended.
TEST_F(ChordSetupTest, AStopWhileLearningLetsTheNextChordPlayedBeLearned) {
  TfrmChordSetup& Page = OpenPage();
  P.Click(Centre(Page.btnLearnChord[9]));
  Play(0);
  HostNoteOn(60);
  HostNoteOn(63);
  Block(64);
  Host.Sent.clear();
  Stop();
  Block(64);
  using TNotes = std::vector<std::tuple<int, int, int>>;
  EXPECT_EQ(SentNotes(), (TNotes{{0x80, 60, 0}, {0x80, 63, 0}}));
  HostNoteOff(60);
  HostEditIdle();
  EXPECT_EQ(Page.ChordLearnRow(), 9);
  for (int Key : {57, 61, 64}) HostNoteOn(uint8_t(Key));
  for (int Key : {63, 57, 61, 64}) HostNoteOff(uint8_t(Key));
  Block(64);
  HostEditIdle();
  EXPECT_EQ(Page.ChordLearnRow(), -1);
  EXPECT_EQ(Page.txtName[9]->Text(), "Major");
  EXPECT_EQ(Page.txtNotes[9]->Text(), "0,4,7");
}

// ---- chords heard from the page -----------------------------------------------------------------

// Heard from the row's key in middle C's octave: E is MIDI 64.
TEST_F(ChordSetupTest, APressOnARowsKeyPlaysItsChordAsTypedFromThatKey) {
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100);
  SetParam("Note2 Start", 10);  // the note rows apply as for a played key: 441 samples
  SetParam("Note3 Velocity Scale", -50);
  TfrmChordSetup& Page = OpenPage();
  TypeInto(Page.txtNotes[4], "0 3 10");
  Block(512);  // the host processes
  P.Click(Centre(Page.lblRow[4]));
  Block(512);
  EXPECT_EQ(SentNotes(), (std::vector<std::tuple<int, int, int>>{{0x90, 64, 100}, {0x90, 67, 100}, {0x90, 74, 50}}));
  std::vector<int> Offsets;
  for (const auto& S : Host.Sent) Offsets.push_back(S.Delta);
  EXPECT_EQ(Offsets, (std::vector<int>{0, 441, 0}));
  int Frames = 512;
  while (SentNotes().size() < 6 && Frames < 44100) {
    Block(512);
    Frames += 512;
  }
  ASSERT_EQ(SentNotes().size(), 6u);
  EXPECT_EQ(Host.Sent[3].Status, 0x80);
  EXPECT_EQ(Frames - 512 + Host.Sent[3].Delta, 22050);  // half a second after the key
  EXPECT_EQ(Slots().Slots[4].GetNotesText(), "0,4,7,11");  // heard, not stored
}

// A second press while the chord sounds starts it again, half a second from then.
TEST_F(ChordSetupTest, APressWhileTheChordSoundsStartsItAgain) {
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100);
  TfrmChordSetup& Page = OpenPage();
  Block(512);
  P.Click(Centre(Page.lblRow[2]));  // D: Minor
  for (int I = 0; I < 10; ++I) Block(512);
  Host.Sent.clear();
  P.Click(Centre(Page.lblRow[2]));
  Block(512);
  using TNotes = std::vector<std::tuple<int, int, int>>;
  EXPECT_EQ(SentNotes(), (TNotes{{0x80, 62, 100}, {0x80, 65, 100}, {0x80, 69, 100},
                                 {0x90, 62, 100}, {0x90, 65, 100}, {0x90, 69, 100}}));
  Host.Sent.clear();
  int Frames = 512;
  while (Host.Sent.empty() && Frames < 44100) {
    Block(512);
    Frames += 512;
  }
  ASSERT_EQ(SentNotes().size(), 3u);
  EXPECT_EQ(Frames - 512 + Host.Sent[0].Delta, 22050);
}

// The page says why a press is not heard.
TEST_F(ChordSetupTest, NothingIsQueuedForAHostThatProcessesNothing) {
  TfrmChordSetup& Page = OpenPage();
  P.Click(Centre(Page.lblRow[0]));  // no block yet
  EXPECT_TRUE(Page.panInfo->Visible());
  EXPECT_EQ(Page.lblInfo->Caption(), "Chords are heard while the host processes audio");
  for (int I = 0; I < 100; ++I) Block(512);
  EXPECT_TRUE(Host.Sent.empty());
  EXPECT_TRUE(Queue().empty());
  // Once it processes, a press is heard and the line goes.
  P.Click(Centre(Page.lblRow[0]));
  EXPECT_FALSE(Page.panInfo->Visible());
  Block(512);
  EXPECT_EQ(SentNotes().size(), 3u);
}

}  // namespace
