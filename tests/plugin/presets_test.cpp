// Preset files: the init preset at creation and the Init, Load Preset and Save Preset commands.
#include <fstream>

#include "PluginFixture.h"
#include "klMemoryStreamChunk.h"

namespace {
// The path is built from the bytes as UTF-8, so names pass through unchanged. A file that cannot
// be opened reads as an empty vector.
std::vector<uint8_t> ReadAll(const std::string& Path) {
  std::ifstream F(std::filesystem::path(std::u8string(Path.begin(), Path.end())), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}
// Parent folders are created first, so a test can seed the presets folder before the plugin has
// ever made it.
void WriteAll(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  auto P = std::filesystem::path(std::u8string(Path.begin(), Path.end()));
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}
}  // namespace

class PresetFixture : public PluginFixture {
protected:
  // Makes a state worth saving: parameters, a slot, the switch, the selection, a binding.
  void Shape(TVSTPlugin& P) {
    // Each change in Shape is checked back in ExpectShaped: a value parameter, Transpose, slot 2's
    // name and notes, the octave switch, the selection and a CC binding.
    P.SetParameterAutomated(P.ParameterValues().FindByName("Note3 Velocity Scale"), -40);
    P.SetParameterAutomated(P.ParameterValues().FindByName("Transpose"), 5);
    SlotsOf(P).SetName(2, "Wide");
    SlotsOf(P).SetNotesText(2, "-12,0,7,19");
    SlotsOf(P).SetOctaveSwitch(9);
    SlotsOf(P).SetSelectedIndex(2);
    P.MidiCCList().SetCC("Note1 Start", 21);
  }
  void ExpectShaped(TVSTPlugin& P) {
    EXPECT_EQ(P.ParameterValues().Items("Note3 Velocity Scale").Value(), -40);
    EXPECT_EQ(TransposeValueOf(P).load(), 5);
    EXPECT_EQ(SlotsOf(P).Items(2).Name, "Wide");
    EXPECT_EQ(SlotsOf(P).Items(2).GetNotesText(), "-12,0,7,19");
    EXPECT_EQ(SlotsOf(P).OctaveSwitch(), 9);
    EXPECT_EQ(SlotsOf(P).SelectedIndex(), 2);
    ASSERT_EQ(P.MidiCCList().Count(), 1);
    EXPECT_EQ(P.MidiCCList().Items()[0].CCNumber, 21);
  }
  // In VST 2, index 1 asks effGetChunk for the current program rather than the bank. The bytes
  // stay the plugin's, so they are copied out at once.
  std::vector<uint8_t> ProgramChunk() {
    void* Data = nullptr;
    intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
    return std::vector<uint8_t>(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
  }
};

TEST_F(PresetFixture, SaveThenLoadInAFreshInstanceRestoresEverything) {
  Shape(Create());
  // The queued dialog answer is accepted with padding, and the saved name comes out trimmed to
  // "Lush Pad".
  Dialogs.Texts.push_back({true, "  Lush Pad  "});
  Plugin->CmdSavePreset();
  EXPECT_EQ(Dialogs.LastInitialText, "");
  EXPECT_TRUE(Dialogs.LastEmptyAllowed);  // an empty name clears the preset name
  EXPECT_EQ(Plugin->PresetName(), "Lush Pad");
  std::string File = PresetsFolder() + "Lush Pad.kelvanep";
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(File.begin(), File.end()))));
  // The file's bytes must equal the chunk the host gets, so host chunks and preset files are one
  // format.
  EXPECT_EQ(ReadAll(File), ProgramChunk());  // a preset file is exactly the host's container

  // A new instance starts from defaults, so everything ExpectShaped sees has to come from the
  // file.
  Create();
  Dialogs.Browses.push_back({true, File});
  Plugin->CmdLoadPreset();
  ExpectShaped(*Plugin);
  EXPECT_EQ(Plugin->PresetName(), "Lush Pad");
  EXPECT_EQ(Dialogs.MouseFlushes, 1);  // the click that closed the browser goes nowhere

  // The host path gives the same.
  auto Bytes = ReadAll(File);
  Create();
  // The same file bytes handed in as a program chunk restore the same state and the same preset
  // name, with no message.
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Bytes.size()), Bytes.data(), 0);
  ExpectShaped(*Plugin);
  EXPECT_EQ(Plugin->PresetName(), "Lush Pad");
  EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(PresetFixture, NamesAreTrimmedAndMadeSafe) {
  Create();
  // Trimming gives "a/b:c", and both '/' and ':' become '_', giving "a_b_c" for the name and for
  // the file.
  Dialogs.Texts.push_back({true, "  a/b:c  "});
  Plugin->CmdSavePreset();
  EXPECT_EQ(Plugin->PresetName(), "a_b_c");
  EXPECT_TRUE(std::filesystem::exists(PresetsFolder() + "a_b_c.kelvanep"));
}

TEST_F(PresetFixture, EmptyNameDetachesTheStateAndWritesNothing) {
  Create();
  Plugin->SetPresetName("Old");
  // A whitespace-only name counts as empty. It clears the name and notifies the host once, but
  // sends no automation and creates no presets folder.
  Dialogs.Texts.push_back({true, " \t "});
  Host.Automations.clear();
  Plugin->CmdSavePreset();
  EXPECT_EQ(Plugin->PresetName(), "");
  EXPECT_EQ(Host.StateChanges, 1);  // the host hears of the change
  EXPECT_TRUE(Host.Automations.empty());
  EXPECT_FALSE(std::filesystem::exists(PresetsFolder()));
  // A cancelled dialog writes nothing, whatever text it carries.
  Dialogs.Texts.push_back({false, "Ignored"});
  Plugin->CmdSavePreset();
  EXPECT_FALSE(std::filesystem::exists(PresetsFolder()));
}

TEST_F(PresetFixture, OverwriteAsksAndNoKeepsTheFile) {
  Create();
  // The file exists before the save, so saving under "Keep" must ask about overwriting first.
  WriteAll(PresetsFolder() + "Keep.kelvanep", {1, 2, 3});
  Plugin->SetPresetName("Other");
  Presenter.Answers.push_back(TMsgResult::No);
  Dialogs.Texts.push_back({true, "Keep"});
  Plugin->CmdSavePreset();
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Preset Exists");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Overwrite existing preset?");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(Presenter.Boxes[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(ReadAll(PresetsFolder() + "Keep.kelvanep"), (std::vector<uint8_t>{1, 2, 3}));
  // Declining the overwrite also leaves the preset name as it was.
  EXPECT_EQ(Plugin->PresetName(), "Other");

  Dialogs.Texts.push_back({true, "Keep"});
  Plugin->CmdSavePreset();  // yes this time
  EXPECT_EQ(ReadAll(PresetsFolder() + "Keep.kelvanep"), ProgramChunk());
}

TEST_F(PresetFixture, AFailedSaveKeepsTheOldFile) {
  Create();
  WriteAll(PresetsFolder() + "Safe.kelvanep", {7, 7});
  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directories(PresetsFolder() + "Safe.kelvanep.tmp");
  Dialogs.Texts.push_back({true, "Safe"});
  Plugin->CmdSavePreset();
  // With no answers queued, the first box is the overwrite question and the second is the error.
  // rfind(..., 0) == 0 checks that the text starts with the prefix.
  ASSERT_EQ(Presenter.Boxes.size(), 2u);
  EXPECT_EQ(Presenter.Boxes[1].Caption, "Save Preset");
  EXPECT_EQ(Presenter.Boxes[1].Text.rfind("Error saving preset to file.\r\n\r\n\"", 0), 0u);
  EXPECT_EQ(ReadAll(PresetsFolder() + "Safe.kelvanep"), (std::vector<uint8_t>{7, 7}));
}

TEST_F(PresetFixture, InitPresetIsLoadedAtCreationUnderNoName) {
  Shape(Create());
  Plugin->SetPresetName("Whatever");
  // A chunk saved while named "Whatever" is written as the init preset. The next instance loads
  // its state but not its name.
  WriteAll(PresetsFolder() + "init.kelvanep", ProgramChunk());
  Create();
  ExpectShaped(*Plugin);
  EXPECT_EQ(Plugin->PresetName(), "");
  EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(PresetFixture, BrokenInitPresetStartsFromDefaultsWithOneMessage) {
  // Each of these two malformed files is tried as the init preset on a fresh instance.
  for (std::vector<uint8_t> Broken : {std::vector<uint8_t>{'m', 'e', 's', 't', 3, 0, 0, 0, 1, 2, 3},
                                      std::vector<uint8_t>{'n', 'o', 'p', 'e'}}) {
    Presenter.Boxes.clear();
    WriteAll(PresetsFolder() + "init.kelvanep", Broken);
    Create();
    // Each broken file gives exactly one Load Preset box and leaves the defaults: parameter 0 at
    // 0, slot 0 holding "0,4,7" and no name.
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Caption, "Load Preset");
    EXPECT_EQ(Plugin->ParameterValues().Items(0).Value(), 0);
    EXPECT_EQ(SlotsOf(*Plugin).Items(0).GetNotesText(), "0,4,7");
    EXPECT_EQ(Plugin->PresetName(), "");
  }
}

TEST_F(PresetFixture, InitCommandAsksThenReloads) {
  Create();
  SetParam("Note1 End", 40);
  // Answering No leaves Note1 End at 40. The second call has no queued answer and reloads, taking
  // it back to 0.
  Presenter.Answers.push_back(TMsgResult::No);
  Plugin->CmdInit();
  EXPECT_EQ(Param("Note1 End"), 40);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Init");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Initialize preset?");
  Plugin->CmdInit();
  EXPECT_EQ(Param("Note1 End"), 0);
}

TEST_F(PresetFixture, LoadingABodyThatFailsKeepsTheFilesName) {
  Create();
  TMemoryStreamChunk C;
  // The container itself is valid, but its body cannot be read to the end.
  C.Body = {'T', 'P', 'F', '0', 1, 6, 4, '1', '.', '1', '5', 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0};
  WriteAll(PresetsFolder() + "Half.kelvanep", C.SaveToBytes());
  Dialogs.Browses.push_back({true, PresetsFolder() + "Half.kelvanep"});
  Plugin->CmdLoadPreset();
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Text, "Error loading preset.\r\n\r\n\"Stream read error\"");
  // The load reports a stream read error, yet the name is still taken from the file, without its
  // extension.
  EXPECT_EQ(Plugin->PresetName(), "Half");
}

TEST_F(PresetFixture, LoadingAnUnreadableFileResetsParameters) {
  Create();
  SetParam("Note2 Start", 9);
  Dialogs.Browses.push_back({true, PresetsFolder() + "Missing.kelvanep"});
  Plugin->CmdLoadPreset();
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  // A file that cannot be opened gives an error box and also resets the parameters, so Note2 Start
  // goes from 9 back to 0.
  EXPECT_EQ(Presenter.Boxes[0].Text.rfind("Error loading preset from file.\r\n\r\n\"Cannot open file", 0), 0u);
  EXPECT_EQ(Param("Note2 Start"), 0);
}

TEST_F(PresetFixture, CancelledBrowserClearsTheNameOnlyWhenItsFileIsGone) {
  Create();
  WriteAll(PresetsFolder() + "Here.kelvanep", {1});
  Plugin->SetPresetName("Here");
  Dialogs.Browses.push_back({false, ""});
  // A cancelled browser keeps the name while its file exists. Once the file is removed, the next
  // cancel clears the name.
  Plugin->CmdLoadPreset();
  EXPECT_EQ(Plugin->PresetName(), "Here");
  std::filesystem::remove(PresetsFolder() + "Here.kelvanep");
  Dialogs.Browses.push_back({false, ""});
  Plugin->CmdLoadPreset();
  EXPECT_EQ(Plugin->PresetName(), "");
  EXPECT_EQ(Dialogs.MouseFlushes, 2);  // after a cancel too
}
