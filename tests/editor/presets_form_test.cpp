// The preset browser, opened by the plug-in's Load Preset command over a stand-in for the editor
// window, driven with real mouse and keys on a headless screen, with preset files in a temporary
// presets folder.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "klDesktop.h"
#include "klHeadless.h"
#include "klInputDialogs.h"
#include "klMemoryStreamChunk.h"
#include "klPresetsForm.h"
#include "klShell.h"
#include "klSkin.h"
#include "klToolkitMessagePresenter.h"
#include "klMessageDialog.h"
#include "plugin/PluginFixture.h"

namespace {

// Counts what the command asks of the platform besides input.
class TCountingPlatform : public THeadlessPlatform {
public:
  int Flushes = 0;
  void FlushMouseMessages() override { ++Flushes; }
};

// The editor window as far as the browser sees it: its size, its background, and a probe that
// hears the clicks reaching it.
class TEditorStandIn : public TWindow {
public:
  TEditorStandIn() {
    Probe = Add<TWidget>();
    Probe->SetBounds({0, 0, 708, 552});
    Probe->OnMouseDown = [this](TWidget*, TMouseButton B, TShiftState, int, int) { Presses.push_back(B); };
  }
  void Paint(TCanvas& C) override {
    static const TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
    C.TileImage(Tile, ClientRect());
    C.FillRoundRect(TRect{0, 0, 708, 552}.Inflate(-1), 5, WithAlpha(SkinColor(TSkinRole::scPanel), 220));
  }
  TWidget* Probe;
  std::vector<TMouseButton> Presses;
};

class PresetsFormTest : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&P);
    ActivateSkin("Carbon");
    Create();
    OpenEditor();
  }
  void TearDown() override {
    CloseEditor();
    DeactivateSkin();
    SetPlatform(nullptr);
    PluginFixture::TearDown();
  }
  // The browser asks its questions through the plug-in's recording presenter unless told otherwise.
  void OpenEditor(IMessagePresenter* Boxes = nullptr) {
    Editor = std::make_unique<TEditorStandIn>();
    Editor->Open(nullptr, {0, 0, 708, 552});
    Browse = std::make_unique<TklInputDialogs>(Editor.get(), Boxes ? Boxes : &Presenter);
    Plugin->SetDialogs(Browse.get());
  }
  void CloseEditor() {
    Browse.reset();
    Plugin->SetDialogs(nullptr);
    Editor.reset();
    TDesktop::Get().Settle();
  }

  // A preset file holding the plug-in's state with this transpose value.
  void PutPreset(const std::string& Name, float Transpose = 0) {
    float Was = Param("Transpose");
    SetParam("Transpose", Transpose);
    TMemoryStreamChunk Chunk;
    ASSERT_TRUE(Plugin->SaveState(Chunk, nullptr));
    ForceDirectories(PresetsFolder());
    WriteFileBytes(PresetsFolder() + Name, Chunk.SaveToBytes());
    SetParam("Transpose", Was);
  }
  bool Exists(const std::string& Name) { return FileIsPresent(PresetsFolder() + Name); }

  TfrmPresets* OpenBrowser() {
    Plugin->CmdLoadPreset();
    return Browse->Browser();
  }
  TfrmPresets* B() { return Browse->Browser(); }
  TPoint Screen(TWidget* W, int X, int Y) {
    TRect R = W->WindowRect(), S = W->Window()->ScreenBounds();
    return {S.X + R.X + X, S.Y + R.Y + Y};
  }
  TPoint Centre(TWidget* W) { return Screen(W, W->Width() / 2, W->Height() / 2); }
  TPoint Item(int I) {
    TRect R = B()->lstPresets->ItemRect(I);
    return Screen(B()->lstPresets, R.X + R.W / 2, R.Y + R.H / 2);
  }
  // A point on the editor inside the frame the browser leaves uncovered.
  TPoint OnEditorFrame() { return {Editor->ScreenBounds().X + 6, Editor->ScreenBounds().Y + 200}; }
  std::vector<std::string> Entries() { return B()->lstPresets->Items; }
  // Clicks an item of the list's open popup menu (rows 24 pixels high below a 4-pixel pad,
  // separators 9).
  void ChooseFromMenu(const std::string& Caption) {
    std::vector<TWindow*> Levels = B()->popMenu.OpenWindows();
    ASSERT_EQ(Levels.size(), 1u);
    TRect M = Levels[0]->ScreenBounds();
    int Y = 4;
    for (auto& It : B()->popMenu.Items.Items()) {
      int H = It->IsSeparator() ? 9 : 24;
      if (It->Caption == Caption) {
        P.Click({M.X + 40, M.Y + Y + H / 2});
        return;
      }
      Y += H;
    }
    FAIL() << Caption;
  }

  TCountingPlatform P;
  std::unique_ptr<TEditorStandIn> Editor;
  std::unique_ptr<TklInputDialogs> Browse;
};

TEST_F(PresetsFormTest, ListsThePresetFilesSortedWithoutCaseCoveringTheEditorButItsFrame) {
  PutPreset("b.kelvanep");
  PutPreset("A.kelvanep");
  ForceDirectories(PresetsFolder());
  WriteFileBytes(PresetsFolder() + "c.txt", {'x'});
  TfrmPresets* F = OpenBrowser();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(F->FileList(), (std::vector<std::string>{"A.kelvanep", "b.kelvanep"}));
  EXPECT_EQ(F->lstPresets->ItemIndex(), 0);  // no current preset: the first
  EXPECT_TRUE(F->btnOK->Enabled());
  EXPECT_EQ(F->lblCaption->Caption(), "Load Preset");
  EXPECT_EQ(F->SelectedFile(), PresetsFolder() + "A.kelvanep");
  // Modal over the editor, 16 pixels in from its client area all round.
  EXPECT_EQ(Editor->ModalChild(), F);
  TRect E = Editor->ScreenBounds();
  EXPECT_EQ(F->ScreenBounds(), (TRect{E.X + 16, E.Y + 16, 708 - 32, 552 - 32}));
  EXPECT_EQ(F->panMain->Bounds(), (TRect{1, 1, 674, 518}));
  EXPECT_EQ(F->lstPresets->Bounds(), (TRect{12, 36, 676 - 24, 484 - 36 - 10}));
  EXPECT_EQ(F->btnCancel->Bounds(), (TRect{12 + 652 - 80 - 1, 520 - 26 - 10, 80, 26}));
  EXPECT_EQ(F->btnOK->Bounds(), (TRect{583 - 80 - 10, 484, 80, 26}));
  EXPECT_TRUE(F->lstPresets->Focused());
  P.Click(Centre(F->btnCancel));
}

TEST_F(PresetsFormTest, TheCurrentPresetIsSelectedWithoutRegardToCase) {
  for (const char* Name : {"Alpha.kelvanep", "Pad.kelvanep", "Zed.kelvanep"}) PutPreset(Name);
  Plugin->SetPresetName("pad");
  TfrmPresets* F = OpenBrowser();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->lstPresets->ItemIndex(), 1);
  EXPECT_EQ(F->SelectedFile(), PresetsFolder() + "Pad.kelvanep");
  P.Key(vk::Escape);
  EXPECT_EQ(B(), nullptr);
}

TEST_F(PresetsFormTest, OkDoubleClickOpenAndEnterLoadTheChosenPresetThroughThePlugin) {
  enum class TWay { OK, DoubleClick, Open, Enter };
  for (TWay Way : {TWay::OK, TWay::DoubleClick, TWay::Open, TWay::Enter}) {
    SCOPED_TRACE(int(Way));
    PutPreset("Bass.kelvanep", 3);
    PutPreset("Pad.kelvanep", 7);
    SetParam("Transpose", 0);
    Plugin->SetPresetName("");
    int Flushes = P.Flushes;
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    switch (Way) {
      case TWay::OK:
        P.Click(Item(1));
        P.Click(Centre(F->btnOK));
        break;
      case TWay::DoubleClick: P.DoubleClick(Item(1)); break;
      case TWay::Open:
        P.Click(Item(1), TMouseButton::Right);
        ChooseFromMenu("Open");
        break;
      case TWay::Enter:
        P.Key(vk::Down);
        P.Key(vk::Return);
        break;
    }
    EXPECT_EQ(B(), nullptr);
    EXPECT_EQ(Param("Transpose"), 7);
    EXPECT_EQ(Plugin->PresetName(), "Pad");
    EXPECT_EQ(P.Flushes, Flushes + 1);
    EXPECT_TRUE(Editor->AcceptsInput());
    EXPECT_TRUE(Presenter.Boxes.empty());
    EXPECT_TRUE(Editor->Presses.empty());  // the closing click stayed with the browser
  }
}

// What the browser loaded is what the host stores with its project, and comes back as it was.
TEST_F(PresetsFormTest, APresetLoadedInTheBrowserIsInTheHostsChunkAndComesBackFromIt) {
  auto HostChunk = [this] {
    void* Data = nullptr;
    intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
    return Size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size)
                    : std::vector<uint8_t>();
  };
  PutPreset("Pad.kelvanep", 7);
  TfrmPresets* F = OpenBrowser();
  ASSERT_NE(F, nullptr);
  P.DoubleClick(Item(0));
  ASSERT_EQ(Plugin->PresetName(), "Pad");
  const std::vector<uint8_t> Chunk = HostChunk();
  ASSERT_FALSE(Chunk.empty());
  CloseEditor();

  Create();  // a new instance, as a host makes when it reopens the project
  ASSERT_EQ(Param("Transpose"), 0);
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Chunk.size()), const_cast<uint8_t*>(Chunk.data()), 0);
  EXPECT_EQ(Param("Transpose"), 7);
  EXPECT_EQ(Plugin->PresetName(), "Pad");
  EXPECT_EQ(HostChunk(), Chunk);
}

TEST_F(PresetsFormTest, AFileWithTheExtensionInCapitalsIsListedAndLoads) {
  PutPreset("Bass.kelvanep", 3);
  PutPreset("Up.KELVANEP", 5);
  ASSERT_NE(OpenBrowser(), nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Bass", "Up"}));
  P.DoubleClick(Item(1));
  EXPECT_EQ(B(), nullptr);
  EXPECT_EQ(Param("Transpose"), 5);
  EXPECT_EQ(Plugin->PresetName(), "Up");
  EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(PresetsFormTest, CancelAndEscLoadNothing) {
  PutPreset("Pad.kelvanep", 7);
  Plugin->SetPresetName("Pad");
  for (bool ByKey : {false, true}) {
    int Flushes = P.Flushes;
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    if (ByKey) P.Key(vk::Escape);
    else P.Click(Centre(F->btnCancel));
    EXPECT_EQ(B(), nullptr);
    EXPECT_EQ(Param("Transpose"), 0);
    EXPECT_EQ(Plugin->PresetName(), "Pad");  // its file is still there
    EXPECT_EQ(P.Flushes, Flushes + 1);
  }
}

struct TDeleteCase {
  std::vector<std::string> Files;
  int Selected;
  TMsgResult Answer;
  std::vector<std::string> Left;
  int SelectedAfter;
};

TEST_F(PresetsFormTest, DeleteAsksThenRemovesTheFileAndKeepsThePositionSelected) {
  const TDeleteCase Cases[] = {
      {{"A", "b", "c"}, 2, TMsgResult::Yes, {"A", "b"}, 1},  // the last: the new last
      {{"A", "b", "c"}, 1, TMsgResult::Yes, {"A", "c"}, 1},  // the same position
      {{"A", "b", "c"}, 0, TMsgResult::Yes, {"b", "c"}, 0},
      {{"A", "b", "c"}, 1, TMsgResult::No, {"A", "b", "c"}, 1},
      {{"Pad"}, 0, TMsgResult::Yes, {}, -1},
  };
  for (const TDeleteCase& C : Cases) {
    SCOPED_TRACE(C.Files.size() * 10 + size_t(C.Selected));
    std::filesystem::remove_all(PathOf(PresetsFolder()));
    for (const std::string& N : C.Files) PutPreset(N + ".kelvanep");
    Presenter.Boxes.clear();
    Presenter.Answers = {C.Answer};
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    P.Click(Item(C.Selected), TMouseButton::Right);
    EXPECT_EQ(F->lstPresets->ItemIndex(), C.Selected);  // the right press picked the entry
    ChooseFromMenu("Delete");
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    const TRecordingPresenter::TBox& Box = Presenter.Boxes[0];
    EXPECT_EQ(Box.Caption, "Delete Preset");
    EXPECT_EQ(Box.Text, "Delete \"" + C.Files[size_t(C.Selected)] + "\"?");
    EXPECT_EQ(Box.Kind, TMsgKind::Confirmation);
    EXPECT_EQ(Box.Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Box.Owner, F->Native()->NativeHandle());  // over the browser
    ASSERT_EQ(B(), F);
    EXPECT_EQ(Entries(), C.Left);
    EXPECT_EQ(Exists(C.Files[size_t(C.Selected)] + ".kelvanep"), C.Answer == TMsgResult::No);
    EXPECT_EQ(F->lstPresets->ItemIndex(), C.SelectedAfter);
    EXPECT_EQ(F->btnOK->Enabled(), !C.Left.empty());
    P.Key(vk::Escape);
  }
}

TEST_F(PresetsFormTest, TheQuestionWaitsForItsAnswerAndHoldsTheBrowserOpen) {
  PutPreset("A.kelvanep");
  PutPreset("b.kelvanep");
  Presenter.AnswerLater = true;
  TfrmPresets* F = OpenBrowser();
  P.Click(Item(1), TMouseButton::Right);
  ChooseFromMenu("Delete");
  ASSERT_EQ(Presenter.PendingCount(), 1u);
  EXPECT_TRUE(Exists("b.kelvanep"));
  // A click elsewhere while the question is up does not close the browser under it.
  P.Click(OnEditorFrame());
  P.MouseDown(OnEditorFrame());
  P.Advance(300);
  P.MouseUp(OnEditorFrame());
  ASSERT_EQ(B(), F);
  EXPECT_TRUE(Presenter.Answer(TMsgResult::Yes));
  EXPECT_FALSE(Exists("b.kelvanep"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"A"});
  EXPECT_EQ(F->lstPresets->ItemIndex(), 0);
  // An answer that comes after the browser has gone touches nothing.
  P.Click(Item(0), TMouseButton::Right);
  ChooseFromMenu("Delete");
  P.Key(vk::Escape);
  EXPECT_EQ(B(), nullptr);
  TDesktop::Get().Settle();
  EXPECT_TRUE(Presenter.Answer(TMsgResult::Yes));
  EXPECT_TRUE(Exists("A.kelvanep"));
}

TEST_F(PresetsFormTest, DeletingTheCurrentPresetsFileThenCancelClearsThePresetName) {
  for (bool Delete : {false, true}) {
    PutPreset("Pad.kelvanep", 7);
    Plugin->SetPresetName("Pad");
    OpenBrowser();
    if (Delete) {
      P.Click(Item(0), TMouseButton::Right);
      ChooseFromMenu("Delete");
      EXPECT_EQ(Plugin->PresetName(), "Pad");  // not at once
    }
    P.Click(Centre(B()->btnCancel));
    EXPECT_EQ(Plugin->PresetName(), Delete ? "" : "Pad");
  }
}

TEST_F(PresetsFormTest, ARightClickOnAnEmptyAreaKeepsTheSelectionAndOpensTheMenu) {
  for (const char* N : {"A.kelvanep", "b.kelvanep", "c.kelvanep"}) PutPreset(N);
  TfrmPresets* F = OpenBrowser();
  P.Click(Item(1));
  TListBox* L = F->lstPresets;
  // Below the entries of the first column, and in the empty third column.
  for (TPoint At : {Screen(L, 30, L->Height() - 30), Screen(L, L->Width() - 30, 12)}) {
    P.Click(At, TMouseButton::Right);
    EXPECT_EQ(L->ItemIndex(), 1);
    EXPECT_TRUE(F->popMenu.IsOpen());
    EXPECT_TRUE(F->popMenu_Open->Enabled);
    EXPECT_TRUE(F->popMenu_Delete->Enabled);
    P.Key(vk::Escape);  // closes the menu only
    EXPECT_FALSE(F->popMenu.IsOpen());
    ASSERT_EQ(B(), F);
  }
  P.Key(vk::Escape);
}

TEST_F(PresetsFormTest, APressOutsideClosesAsCancelAndTheClickReachesTheEditor) {
  PutPreset("Pad.kelvanep", 7);
  for (TMouseButton Button : {TMouseButton::Left, TMouseButton::Right}) {
    Editor->Presses.clear();
    int Flushes = P.Flushes;
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    P.MouseDown(OnEditorFrame(), Button);
    EXPECT_TRUE(Editor->Presses.empty());  // refused while the browser is up
    P.Advance(100);
    EXPECT_EQ(B(), nullptr);
    EXPECT_EQ(P.Flushes, Flushes + 1);
    P.MouseUp(OnEditorFrame(), Button);
    EXPECT_EQ(Editor->Presses, std::vector<TMouseButton>{Button});  // replayed after the close
    EXPECT_EQ(Param("Transpose"), 0);
  }
}

TEST_F(PresetsFormTest, HoldingTheButtonOnTheListAndDraggingOutsideDoesNotClose) {
  PutPreset("A.kelvanep");
  PutPreset("b.kelvanep");
  TfrmPresets* F = OpenBrowser();
  P.MouseDown(Item(1));
  EXPECT_TRUE(F->MouseHeld());
  P.MouseMove(OnEditorFrame(), ssLeft);
  P.Advance(500);
  ASSERT_EQ(B(), F);
  P.MouseUp(OnEditorFrame());
  EXPECT_FALSE(F->MouseHeld());
  P.Advance(500);
  ASSERT_EQ(B(), F);
  EXPECT_EQ(F->lstPresets->ItemIndex(), 1);
  EXPECT_TRUE(Editor->Presses.empty());
  // Held on a button, too.
  P.MouseDown(Centre(F->btnCancel));
  P.MouseMove(OnEditorFrame(), ssLeft);
  P.Advance(200);
  P.MouseUp(OnEditorFrame());  // released outside the button: no click
  ASSERT_EQ(B(), F);
  P.Click(Centre(F->btnOK));
  EXPECT_EQ(Plugin->PresetName(), "b");
}

TEST_F(PresetsFormTest, APressThatClosesTheMenuDoesNotCloseTheBrowserToo) {
  PutPreset("A.kelvanep");
  TfrmPresets* F = OpenBrowser();
  P.Click(Item(0), TMouseButton::Right);
  ASSERT_TRUE(F->popMenu.IsOpen());
  P.MouseDown(OnEditorFrame());
  EXPECT_FALSE(F->popMenu.IsOpen());
  P.Advance(300);
  P.MouseUp(OnEditorFrame());
  P.Advance(300);
  ASSERT_EQ(B(), F);
  EXPECT_TRUE(Editor->Presses.empty());
  // The next press outside is the user's way out.
  P.MouseDown(OnEditorFrame());
  P.Advance(100);
  P.MouseUp(OnEditorFrame());
  EXPECT_EQ(B(), nullptr);
  EXPECT_EQ(Editor->Presses.size(), 1u);
}

TEST_F(PresetsFormTest, AnEmptyOrAbsentFolderGivesAnEmptyListWithNothingToChoose) {
  for (bool Made : {false, true}) {
    SCOPED_TRACE(Made);
    if (Made) ForceDirectories(PresetsFolder());
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(F->btnOK->Enabled());
    EXPECT_EQ(F->SelectedFile(), "");
    P.DoubleClick(Centre(F->lstPresets));
    P.Key(vk::Return);
    P.Click(Centre(F->btnOK));
    ASSERT_EQ(B(), F);
    P.Click(Centre(F->lstPresets), TMouseButton::Right);
    EXPECT_FALSE(F->popMenu_Open->Enabled);
    EXPECT_FALSE(F->popMenu_Delete->Enabled);
    EXPECT_TRUE(F->popMenu_Explorer->Enabled);
    ChooseFromMenu("Delete");  // disabled: nothing asked, the menu stays
    EXPECT_TRUE(Presenter.Boxes.empty());
    P.Key(vk::Escape);
    P.Click(Centre(F->btnCancel));
    EXPECT_EQ(B(), nullptr);
  }
}

TEST_F(PresetsFormTest, TheBrowserKeepsWarningBeepsSilentWhileItExists) {
  WarningBeep();
  EXPECT_EQ(P.Beeps, 1);
  OpenBrowser();
  WarningBeep();
  EXPECT_EQ(P.Beeps, 1);
  P.Click(Centre(B()->btnCancel));
  TDesktop::Get().Settle();  // freed once its closing click is over
  WarningBeep();
  EXPECT_EQ(P.Beeps, 2);
}

TEST_F(PresetsFormTest, ClosingTheEditorCancelsTheBrowser) {
  PutPreset("Pad.kelvanep");
  Plugin->SetPresetName("Pad");
  int Flushes = P.Flushes;
  TfrmPresets* F = OpenBrowser();
  P.Click(Item(0), TMouseButton::Right);
  EXPECT_TRUE(F->popMenu.IsOpen());
  CloseEditor();
  EXPECT_EQ(P.Flushes, Flushes + 1);
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
  EXPECT_EQ(Plugin->PresetName(), "Pad");
  // A second editor browses afresh.
  OpenEditor();
  ASSERT_NE(OpenBrowser(), nullptr);
  P.Key(vk::Escape);
}

TEST_F(PresetsFormTest, AnEditorWindowFreedBeforeItsDialogsLeavesThemNothingToTouch) {
  PutPreset("Pad.kelvanep");
  for (bool Browser : {true, false}) {
    SCOPED_TRACE(Browser);
    if (Browser) ASSERT_NE(OpenBrowser(), nullptr);
    else Plugin->CmdSavePreset();  // the name dialog
    ASSERT_FALSE(Editor->AcceptsInput());
    Editor.reset();  // takes its modal window with it
    TDesktop::Get().Settle();
    EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
    CloseEditor();
    OpenEditor();
  }
}

TEST_F(PresetsFormTest, TheDeleteQuestionOfTheToolkitIsABoxOverTheBrowser) {
  PutPreset("Pad.kelvanep");
  TToolkitMessagePresenter Toolkit;
  CloseEditor();
  OpenEditor(&Toolkit);
  TfrmPresets* F = OpenBrowser();
  for (int Key : {vk::Escape, vk::Return}) {  // No, then Yes
    P.Click(Item(0), TMouseButton::Right);
    ChooseFromMenu("Delete");
    TMessageDialog* Box = nullptr;
    for (TWindow* W : TDesktop::Get().Windows())
      if (auto* D = dynamic_cast<TMessageDialog*>(W); D && D->IsOpen()) Box = D;
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->Caption(), "Delete Preset");
    EXPECT_EQ(Box->Lines(), std::vector<std::string>{"Delete \"Pad\"?"});
    EXPECT_EQ(F->ModalChild(), Box);
    TRect S = F->ScreenBounds(), R = Box->ScreenBounds();
    EXPECT_EQ(R.X, S.X + (S.W - R.W) / 2);
    P.Key(Key);
    EXPECT_EQ(Exists("Pad.kelvanep"), Key == vk::Escape);
  }
  EXPECT_TRUE(Entries().empty());
  P.Key(vk::Escape);
  EXPECT_EQ(B(), nullptr);
}

TEST_F(PresetsFormTest, ManyPresetsRunDownThreeColumnsAndScrollSidewaysAColumnAtATime) {
  char Name[32];
  for (int I = 0; I < 120; ++I) {
    std::snprintf(Name, sizeof Name, "Preset %03d.kelvanep", I);
    PutPreset(Name);
  }
  Plugin->SetPresetName("Preset 070");
  TfrmPresets* F = OpenBrowser();
  TListBox* L = F->lstPresets;
  // 438 pixels: 21 rows of 20, less the bottom edge the scroll mark takes: 21.
  const int Rows = L->RowsPerColumn();
  EXPECT_EQ(Rows, (438 - 2 - 6) / 20);
  EXPECT_EQ(L->ItemIndex(), 70);
  // The current preset is brought into view: its column is the rightmost shown.
  EXPECT_EQ(L->TopIndex(), (70 / Rows - 2) * Rows);
  P.Screenshot(Editor->ScreenBounds()).SavePng(
      (std::filesystem::temp_directory_path() / "harmolo-presets-Carbon-columns.png").string());
  TRect First = L->ItemRect(L->TopIndex()), Next = L->ItemRect(L->TopIndex() + Rows);
  EXPECT_EQ(Next.X - First.X, (652 - 2) / 3);
  EXPECT_EQ(Next.Y, First.Y);
  P.Key(vk::Home);
  EXPECT_EQ(L->TopIndex(), 0);
  P.Key(vk::Right);
  P.Key(vk::Right);
  EXPECT_EQ(L->ItemIndex(), 2 * Rows);
  EXPECT_EQ(L->TopIndex(), 0);
  P.Key(vk::Right);  // into the fourth column: the view moves by one
  EXPECT_EQ(L->TopIndex(), Rows);
  P.Wheel(Centre(L), -120);
  EXPECT_EQ(L->TopIndex(), 2 * Rows);
  P.Wheel(Centre(L), 240);
  EXPECT_EQ(L->TopIndex(), 0);
  // A click picks the entry under it in any column.
  P.Click(Screen(L, 1 + (652 - 2) / 3 * 2 + 20, 1 + 3 * 20 + 10));
  EXPECT_EQ(L->ItemIndex(), 2 * Rows + 3);
  P.Click(Centre(F->btnOK));
  EXPECT_EQ(Plugin->PresetName(), "Preset 0" + std::to_string(2 * Rows + 3));
}

#ifndef _WIN32
TEST_F(PresetsFormTest, ShowInExplorerMakesTheFolderAndOpensItInTheFileManager) {
  TTempFolder Tools;
  const std::string Recorded = Tools.File("arguments");
  const std::string Opener = Tools.Put("opener", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + Recorded + "'\n");
  ::chmod(Opener.c_str(), 0755);
  SetShellOpenProgram(Opener);
  TfrmPresets* F = OpenBrowser();
  ASSERT_FALSE(FolderIsPresent(PresetsFolder()));
  P.Click(Centre(F->lstPresets), TMouseButton::Right);
  ChooseFromMenu("Show in Explorer");
  WaitForShellChildren();
  SetShellOpenProgram("xdg-open");
  EXPECT_TRUE(FolderIsPresent(PresetsFolder()));
  EXPECT_EQ(Tools.Contents("arguments"), PresetsFolder() + std::string(1, '\0'));
  ASSERT_EQ(B(), F);  // the browser stays
  P.Key(vk::Escape);
}
#endif

// Pictures of the browser over the editor in every skin, written to the temporary folder to be
// looked at, with the few pixels that make the look checked here.
TEST_F(PresetsFormTest, RendersInEverySkin) {
  const char* Names[] = {"Warm Pad",  "Bright Strings", "init",         "Keys & Brass", "Lead Fifths",
                         "Sus Drone", "Choir Stack",    "Minor Ninths", "Octave Bass",  "Power Chords",
                         "Glass Arp", "Dusty Rhodes",   "Wide Open",    "Zither"};
  for (const char* N : Names) PutPreset(std::string(N) + ".kelvanep");
  Plugin->SetPresetName("Sus Drone");
  for (const TSkin& S : Skins()) {
    SCOPED_TRACE(S.Name());
    CloseEditor();
    ActivateSkin(S.Name());
    OpenEditor();
    TfrmPresets* F = OpenBrowser();
    ASSERT_NE(F, nullptr);
    P.MouseMove(Item(2));  // one entry hot besides the selected one
    TRect E = Editor->ScreenBounds();
    TImage Shot = P.Screenshot(E);
    std::string Base = (std::filesystem::temp_directory_path() / ("harmolo-presets-" + S.Caption())).string();
    Shot.SavePng(Base + ".png");
    // The panel covers the browser but for its rounded corners and a 1-pixel edge.
    TImage Own = F->Render();
    EXPECT_EQ(Own.Pixel(20, 20) & 0xFFFFFFu, SkinColor(TSkinRole::scPanel) & 0xFFFFFFu);
    EXPECT_NE(Own.Pixel(0, 0) & 0xFFFFFFu, SkinColor(TSkinRole::scPanel) & 0xFFFFFFu);
    // The current preset is the selected entry, shown in the selection colour.
    EXPECT_EQ(F->lstPresets->Items[size_t(F->lstPresets->ItemIndex())], "Sus Drone");
    TRect R = F->lstPresets->ItemRect(F->lstPresets->ItemIndex());
    TPoint Sel = F->lstPresets->ToWindow({R.X + R.W - 10, R.Y + R.H / 2});
    EXPECT_EQ(Own.Pixel(Sel.X, Sel.Y) & 0xFFFFFFu, SkinColor(TSkinRole::ListSelection) & 0xFFFFFFu);
    // The menu, for the look of it.
    P.Click(Item(3), TMouseButton::Right);
    P.Screenshot(E).SavePng(Base + "-menu.png");
    P.Key(vk::Escape);
    P.Key(vk::Escape);
    EXPECT_EQ(B(), nullptr);
  }
}

}  // namespace
