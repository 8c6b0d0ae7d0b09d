// The main menu: its items and how they look when it opens, and the commands behind them, chosen
// with the mouse, with the editor's own dialogs and the plug-in's files in a temporary folder.
#include "EditorFixture.h"

#include "klFiles.h"
#include "klIniFile.h"
#include "klMessageDialog.h"
#include "klMidiCommon.h"
#include "klShell.h"
#include "klToolkitMessagePresenter.h"

namespace {
// Collects the captions of visible items only, so hidden entries such as the user guide item are
// left out of the comparisons.
std::vector<std::string> Captions(const TMenuItem& Parent) {
  std::vector<std::string> R;
  for (const auto& I : Parent.Items())
    if (I->Visible) R.push_back(I->Caption);
  return R;
}
using TTexts = std::vector<std::string>;
}  // namespace

TEST_F(EditorFixture, MenuHoldsEveryItemInOrder) {
  // The items are set up when the menu opens, so it is opened once before they are read.
  OpenAndCloseMenu();
  // No user guide here: its item is hidden, and one separator stays before "About".
  EXPECT_EQ(Captions(Editor->ddmMenu.Items),
            (TTexts{"Init", "-", "Load Preset", "Save Preset", "-", "MIDI CC Learn", "MIDI Set CC", "MIDI CC Remove",
                    "-", "Lowest Octave", "Skin", "Zoom", "-", "About"}));
  EXPECT_EQ(Captions(*Editor->ddmMain_LowestOctave), (TTexts{"0", "-1", "-2"}));
  EXPECT_EQ(Captions(*Editor->ddmMain_Skin), (TTexts{"Carbon", "Dark", "Light", "Luna", "Smokey"}));
  EXPECT_EQ(Captions(*Editor->ddmMain_Zoom), (TTexts{"Follow System", "100%", "125%", "150%", "175%", "200%"}));
  int Tag = 0;
  // Skin items carry tags 0 to 4 in caption order, so a tag is the style number ("Light" is 2, as
  // used below).
  for (const auto& I : Editor->ddmMain_Skin->Items()) EXPECT_EQ(I->Tag, Tag++) << I->Caption;
  EXPECT_EQ(Editor->ddmMenu_OpenUserGuide->Caption, "Open User Guide");
  // The item exists but stays hidden when no guide file was found.
  EXPECT_FALSE(Editor->ddmMenu_OpenUserGuide->Visible);
}

// For each case the state is set directly on the plug-in and the menu is opened to refresh it;
// each learn mode is paired with its own octave and skin so every check sees a different checked
// item.
TEST_F(EditorFixture, MenuChecksTheLearnModeTheLowestOctaveAndTheSkin) {
  struct TCase {
    TLearnMode Mode;
    int32_t Octave;
    int32_t Skin;
  };
  // The three cases together cover every learn mode, all three octaves and three of the five
  // skins.
  const TCase Cases[] = {{lmNone, -2, 0}, {lmCCLearn, -1, 2}, {lmSetCC, 0, 4}};
  for (const TCase& C : Cases) {
    Plugin->SetLearnMode(C.Mode);
    Plugin->SetLowestOctave(C.Octave);
    Plugin->SetStyle(C.Skin);
    OpenAndCloseMenu();
    EXPECT_EQ(Editor->ddmMenu_MidiCCLearn->Checked, C.Mode == lmCCLearn);
    EXPECT_EQ(Editor->ddmMenu_MidiCCLearn->Default, C.Mode == lmCCLearn) << "bold while checked";
    EXPECT_EQ(Editor->ddmMenu_MidiSetCC->Checked, C.Mode == lmSetCC);
    EXPECT_EQ(Editor->ddmMenu_MidiSetCC->Default, C.Mode == lmSetCC);
    // An octave item's tag holds the octave itself, so exactly the item whose tag matches is
    // checked.
    for (const auto& I : Editor->ddmMain_LowestOctave->Items()) EXPECT_EQ(I->Checked, I->Tag == C.Octave) << I->Caption;
    for (const auto& I : Editor->ddmMain_Skin->Items()) EXPECT_EQ(I->Checked, I->Tag == C.Skin) << I->Caption;
    // The Skin submenu's own item is never checked, only one of its children.
    EXPECT_FALSE(Editor->ddmMain_Skin->Checked);
  }
}

// Without bindings the removal item is disabled and empty. With bindings it lists them by
// controller number: 7 comes before 10 (by number, not by text), and the two on 7 show Note1 Start
// before Note2 End although they were added the other way round.
TEST_F(EditorFixture, ControllerRemovalListsBindingsByNumberAndRemovesTheChosenOne) {
  OpenAndCloseMenu();
  EXPECT_FALSE(Editor->ddmMenu_MidiCCRemove->Enabled);
  EXPECT_TRUE(Editor->ddmMenu_MidiCCRemove->Items().empty());
  Plugin->MidiCCList().SetCC("Transpose", 10);
  Plugin->MidiCCList().SetCC("Note2 End", 7);
  Plugin->MidiCCList().SetCC("Note1 Start", 7);
  OpenAndCloseMenu();
  EXPECT_TRUE(Editor->ddmMenu_MidiCCRemove->Enabled);
  EXPECT_EQ(Captions(*Editor->ddmMenu_MidiCCRemove),
            (TTexts{"CC# 7 - Note1 Start", "CC# 7 - Note2 End", "CC# 10 - Transpose"}));
  Host.Automations.clear();
  Host.StateChanges = 0;
  // Removing a binding changes the host's state once and sends no automation.
  ChooseMenu({"MIDI CC Remove", "CC# 10 - Transpose"});
  ASSERT_EQ(Plugin->MidiCCList().Items().size(), 2u);
  EXPECT_EQ(Plugin->MidiCCList().IndexOfParameter("Transpose"), -1);
  EXPECT_EQ(Host.StateChanges, 1) << "the host hears that the state changed";
  EXPECT_TRUE(Host.Automations.empty());
  // The removal is part of the chunk, so reopening still shows two bindings and no Transpose.
  ReopenFromChunk();
  EXPECT_EQ(Plugin->MidiCCList().Items().size(), 2u);
  EXPECT_EQ(Plugin->MidiCCList().IndexOfParameter("Transpose"), -1);
}

// Init asks first, with a Yes/No confirmation owned by the editor's window; No leaves everything
// as it was. The second Init runs without a queued answer and resets the parameters and controls
// at once, without an edit idle.
TEST_F(EditorFixture, InitAsksFirstThenShowsTheDefaultsAtOnce) {
  SetParam("Note1 End", 500);
  SetParam("Transpose", 5);
  EditIdle();
  Presenter.Answers = {TMsgResult::No};
  ChooseMenu({"Init"});
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Init");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Initialize preset?");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(Presenter.Boxes[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Presenter.Boxes[0].Owner, Editor->NativeWindow());
  EXPECT_FLOAT_EQ(Param("Note1 End"), 500);

  // Replaces the info line, so the check below shows that Init restored the chord slot's name
  // there.
  Editor->ShowInfo("Something");
  ChooseMenu({"Init"});
  EXPECT_FLOAT_EQ(Param("Note1 End"), 0);
  EXPECT_FLOAT_EQ(Param("Transpose"), 0);
  EXPECT_FLOAT_EQ(Editor->Rows[0].sliderEnd->Value(), 0);
  EXPECT_FLOAT_EQ(Editor->inputTranspose->Value(), 0);
  EXPECT_EQ(Info(), "Chord: " + Plugin->ChordSetupCopy().Slots[0].Name);
}

// Saves under a typed name and loads the file back. After a load the name shows at once and the
// parameters change, but the sliders wait for the next edit idle. A cancelled browse, after the
// current file was deleted, shows "-".
TEST_F(EditorFixture, SaveThenLoadAPresetThroughTheMenuAndTheButton) {
  SetParam("Note2 Start", 150);
  ChooseMenu({"Save Preset"});
  auto* D = OpenDialog<TfrmInputDlg>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Caption(), "Save Preset");
  EXPECT_EQ(D->lblPrompt->Caption(), "Name");
  P.Type("My Pad");
  P.Key(vk::Return);
  // The saved file takes the typed name plus the ".kelvanep" extension, in the presets folder.
  const std::string File = PresetsFolder() + "My Pad.kelvanep";
  EXPECT_TRUE(FileIsPresent(File));
  EXPECT_EQ(Editor->btnPresets->Caption(), "My Pad");

  // The preset browser answers through the dialogs the editor was given.
  Plugin->SetDialogs(&Dialogs);
  SetParam("Note2 Start", 900);
  // Clears the name, so a caption of "My Pad" after the click can only come from the load.
  Plugin->SetPresetName("");
  EditIdle();
  Dialogs.Browses = {{true, File}};
  P.Click(At(Editor->btnPresets));
  EXPECT_EQ(Dialogs.Asked, (TTexts{"Browse"}));
  EXPECT_EQ(Editor->btnPresets->Caption(), "My Pad") << "the name at once";
  EXPECT_FLOAT_EQ(Param("Note2 Start"), 150);
  EXPECT_FLOAT_EQ(Editor->Rows[1].sliderStart->Value(), 900) << "the controls at the next edit idle";
  EditIdle();
  EXPECT_FLOAT_EQ(Editor->Rows[1].sliderStart->Value(), 150);

  // The browser cancelled after the current preset's file was deleted there.
  ASSERT_TRUE(DeleteFileAt(File));
  Dialogs.Browses = {{false, ""}};
  ChooseMenu({"Load Preset"});
  EXPECT_EQ(Editor->btnPresets->Caption(), "-");
  // Two browses took place in this test (the button and the menu), one mouse flush each.
  EXPECT_EQ(Dialogs.MouseFlushes, 2);
}

// Choosing a skin stores it and says that the window must be reopened, while the open window keeps
// its look; choosing the skin already active says nothing. The skin and the lowest octave go to
// Settings.ini and are read by the next instance.
TEST_F(EditorFixture, SkinAndLowestOctaveAreKeptInTheSettingsFile) {
  ChooseMenu({"Skin", "Light"});
  EXPECT_EQ(Plugin->Style(), 2);
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Change Skin");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Please close and re-open the plugin window for skin changes to take effect.");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Information);
  EXPECT_EQ(ActiveSkinName(), "Carbon") << "the window keeps its look until it is opened again";
  // The skin already active: no message.
  ChooseMenu({"Skin", "Light"});
  EXPECT_EQ(Presenter.Boxes.size(), 1u);

  ChooseMenu({"Lowest Octave", "0"});
  EXPECT_EQ(Plugin->LowestOctave(), 0);
  // The shared display offset follows the octave at once.
  EXPECT_EQ(DisplayOctaveOffset.load(), 0);
  TIniFile Ini(BaseFolder() + "Settings.ini");
  // The default of -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(Ini.ReadInteger("Config", "Style", -1), 2);
  EXPECT_EQ(Ini.ReadInteger("Config", "LowestOctave", -1), 0);
  // A new instance starts with them.
  CloseEditor();
  Create();
  EXPECT_EQ(Plugin->Style(), 2);
  EXPECT_EQ(Plugin->LowestOctave(), 0);
}

// About shows a fixed text with the build date, owned by the editor's window. Through the toolkit
// presenter it becomes a modal dialog over the editor, where the two carriage returns give an
// empty middle line.
TEST_F(EditorFixture, AboutNamesTheVersionAndTheBuildDate) {
  ChooseMenu({"About"});
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "About");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Harmolo v1.15\r\rBuild date: " + LibraryDateText());
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Information);
  EXPECT_EQ(Presenter.Boxes[0].Buttons, TMsgButtons::OK);
  EXPECT_EQ(Presenter.Boxes[0].Owner, Editor->NativeWindow());

  // Drawn by the toolkit over the editor, the two carriage returns leave an empty line.
  TToolkitMessagePresenter Boxes;
  Plugin->SetMessagePresenter(&Boxes);
  ChooseMenu({"About"});
  auto* Box = OpenDialog<TMessageDialog>();
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Caption(), "About");
  EXPECT_EQ(Box->Lines(), (TTexts{"Harmolo v1.15", "", "Build date: " + LibraryDateText()}));
  EXPECT_EQ(Editor->ModalChild(), Box);
  P.Key(vk::Return);
  EXPECT_EQ(OpenDialog<TMessageDialog>(), nullptr);
  // Boxes is a local, so the fixture's presenter is put back before Boxes goes out of scope.
  Plugin->SetMessagePresenter(&Presenter);
}

TEST_F(EditorFixture, UserGuideInTheBaseFolderIsOfferedAndOpened) {
  // The guide is looked up when the editor opens, so the file is written while it is closed.
  CloseEditor();
  ForceDirectories(BaseFolder());
  const std::string Guide = BaseFolder() + "Harmolo User Guide.pdf";
  WriteFileBytes(Guide, {'%', 'P', 'D', 'F'});
  OpenEditor();
  EXPECT_EQ(Editor->UserGuidePath, Guide);
  OpenAndCloseMenu();
  EXPECT_TRUE(Editor->ddmMenu_OpenUserGuide->Visible);

#ifndef _WIN32
  // The opener program stands for the shell: one that runs, then one that cannot be started.
  SetShellOpenProgram("true");
  ChooseMenu({"Open User Guide"});
  // Waits for the started opener to finish before checking that no error box appeared.
  WaitForShellChildren();
  EXPECT_TRUE(Presenter.Boxes.empty());

  SetShellOpenProgram("harmolo-no-such-opener");
  ChooseMenu({"Open User Guide"});
  // The opener is put back before the assertion, so a failing ASSERT cannot leave the broken one
  // in place for later tests.
  SetShellOpenProgram("xdg-open");
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Open User Guide");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Error opening file.\r\n\r\n\"" + Guide + "\"");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Information);
#endif

  // A guide that went away meanwhile is no longer offered.
  ASSERT_TRUE(DeleteFileAt(Guide));
  // Visibility is checked again each time the menu opens, so the deleted file hides the item.
  OpenAndCloseMenu();
  EXPECT_FALSE(Editor->ddmMenu_OpenUserGuide->Visible);
}

TEST_F(EditorFixture, UserGuideBesideThePluginsLibraryIsTheFallback) {
  const std::string Library = LibraryFilePath();
  ASSERT_FALSE(Library.empty());
  // The folder of the library, with its trailing delimiter kept, plus the guide's file name.
  const std::string Guide = Library.substr(0, Library.find_last_of(kPathDelim) + 1) + "Harmolo User Guide.pdf";
  ASSERT_FALSE(FileIsPresent(Guide));
  WriteFileBytes(Guide, {'%', 'P', 'D', 'F'});
  CloseEditor();
  OpenEditor();
  std::string Found = Editor->UserGuidePath;
  // The file is deleted before the check, so the library's folder is left as it was whatever the
  // outcome.
  DeleteFileAt(Guide);
  EXPECT_EQ(Found, Guide);
}

// The presets shipped beside the library: the first instance puts them in place; the menu item
// brings back those the user deleted, never touches one the user saved over, and is not there
// when nothing lies beside the library.
TEST_F(EditorFixture, RestoreFactoryPresetsCopiesTheMissingOnesAndTellsHowMany) {
  // Three presets and one other file stand for what is shipped. A new instance copies only the
  // presets, and the menu item copies back the missing ones, leaving one the user wrote over.
  TTempFolder Shipped;
  const TTexts Names = {"Ballad.kelvanep", "Stabs.kelvanep", "Wide Pads.kelvanep"};
  for (const std::string& N : Names) Shipped.Put(N, "factory " + N);
  Shipped.Put("notes.txt", "not a preset");
  CloseEditor();
  // Set before Create, because the copying happens when the instance is created.
  FactoryFolder = Shipped.Path();
  Create();
  OpenEditor();
  std::vector<std::string> Held;
  FindFiles(PresetsFolder() + "*", 0, Held);
  EXPECT_EQ(Held, Names);

  DeleteFileAt(PresetsFolder() + "Ballad.kelvanep");
  DeleteFileAt(PresetsFolder() + "Wide Pads.kelvanep");
  WriteFileBytes(PresetsFolder() + "Stabs.kelvanep", {'m', 'i', 'n', 'e'});
  OpenAndCloseMenu();
  EXPECT_TRUE(Editor->ddmMenu_RestoreFactoryPresets->Visible);
  EXPECT_EQ(Captions(Editor->ddmMenu.Items),
            (TTexts{"Init", "-", "Load Preset", "Save Preset", "Restore Factory Presets", "-", "MIDI CC Learn",
                    "MIDI Set CC", "MIDI CC Remove", "-", "Lowest Octave", "Skin", "Zoom", "-", "About"}));
  ChooseMenu({"Restore Factory Presets"});
  // Ballad and Wide Pads were missing, so 2; Stabs exists and keeps the user's bytes.
  EXPECT_EQ(Info(), "Factory presets restored: 2");
  for (const char* N : {"Ballad.kelvanep", "Wide Pads.kelvanep"}) {
    std::vector<uint8_t> Bytes = ReadFileBytes(PresetsFolder() + N);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), std::string("factory ") + N);
  }
  std::vector<uint8_t> Mine = ReadFileBytes(PresetsFolder() + "Stabs.kelvanep");
  EXPECT_EQ(std::string(Mine.begin(), Mine.end()), "mine");
  ChooseMenu({"Restore Factory Presets"});
  // A second run finds nothing missing and reports 0 in the info line, not in a box.
  EXPECT_EQ(Info(), "Factory presets restored: 0");
  EXPECT_TRUE(Presenter.Boxes.empty());

  // With nothing beside the library the item is hidden (the first test shows the menu so).
  CloseEditor();
  // A subfolder that does not exist, written with a trailing delimiter like a folder path.
  FactoryFolder = Shipped.File("Missing") + std::string(1, kPathDelim);
  Create();
  OpenEditor();
  OpenAndCloseMenu();
  EXPECT_FALSE(Editor->ddmMenu_RestoreFactoryPresets->Visible);
}
