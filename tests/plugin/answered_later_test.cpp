// The editor's commands ask without blocking: nothing happens until the box is answered, and then
// the command goes on from where it asked.
#include <fstream>

#include "PluginFixture.h"
#include "klMemoryStreamChunk.h"

namespace {

// The path goes through u8string, so UTF-8 names open the same way on each platform. A file that
// cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& Path) {
  std::ifstream F(std::filesystem::path(std::u8string(Path.begin(), Path.end())), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}
void WriteAll(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  // Parent folders are created first, so a test can write into PresetsFolder before the plug-in
  // has made it.
  auto P = std::filesystem::path(std::u8string(Path.begin(), Path.end()));
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

class AnsweredLaterFixture : public PluginFixture {
public:
  // The table's steps take the fixture as an argument.
  using PluginFixture::Dialogs, PluginFixture::Documents, PluginFixture::Param, PluginFixture::Plugin,
      PluginFixture::PresetsFolder, PluginFixture::Presenter, PluginFixture::SetParam;
  std::vector<uint8_t> ProgramChunk() {
    void* Data = nullptr;
    // Index 1 asks for the current program's chunk, not the bank. The plug-in keeps the buffer, so
    // the bytes are copied out at once.
    intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
    return std::vector<uint8_t>(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
  }
  // A preset whose body ends early, after its header.
  std::vector<uint8_t> HalfPreset() {
    TMemoryStreamChunk C;
    // A stream chunk wraps these body bytes. Loading the result fails with the "Stream read error"
    // text checked below.
    C.Body = {'T', 'P', 'F', '0', 1, 6, 4, '1', '.', '1', '5', 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0};
    return C.SaveToBytes();
  }
};

// One row per command that stops at a box: how to start it, the box it must show, the answer to
// give, and what must hold before and after.
struct TCase {
  const char* Name;
  std::function<void(AnsweredLaterFixture&)> Start;  // runs the command; it must stop at its box
  const char* Caption;
  // Only a prefix is matched, since some texts go on with a system error message.
  const char* TextStart;
  TMsgKind Kind;
  TMsgButtons Buttons;
  TMsgResult Answer;
  std::function<void(AnsweredLaterFixture&)> Before;  // what holds while the box is up
  std::function<void(AnsweredLaterFixture&)> After;   // what holds once it is answered
};

TEST_F(AnsweredLaterFixture, CommandsWaitForTheAnswerThenGoOn) {
  using F = AnsweredLaterFixture;
  auto InitStart = [](F& T) {
    T.SetParam("Note1 End", 40);
    T.Plugin->SetPresetName("Mine");
    T.Plugin->CmdInit();
  };
  auto InitUntouched = [](F& T) {
    EXPECT_EQ(T.Param("Note1 End"), 40);
    EXPECT_EQ(T.Plugin->PresetName(), "Mine");
  };
  auto SaveStart = [](F& T) {
    // The file already exists with known bytes, so the overwrite question comes up, and a No must
    // leave those bytes as they were.
    WriteAll(T.PresetsFolder() + "Keep.kelvanep", {1, 2, 3});
    T.Plugin->SetPresetName("Other");
    T.Dialogs.Texts.push_back({true, "Keep"});
    T.Plugin->CmdSavePreset();
  };
  auto SaveUntouched = [](F& T) {
    EXPECT_EQ(ReadAll(T.PresetsFolder() + "Keep.kelvanep"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(T.Plugin->PresetName(), "Other");
  };
  auto LoadMissingStart = [](F& T) {
    T.SetParam("Note2 Start", 9);
    // The browse answer names a file that does not exist.
    T.Dialogs.Browses.push_back({true, T.PresetsFolder() + "Missing.kelvanep"});
    T.Plugin->CmdLoadPreset();
  };
  auto LoadHalfStart = [](F& T) {
    WriteAll(T.PresetsFolder() + "Half.kelvanep", T.HalfPreset());
    T.Plugin->SetPresetName("Before");
    T.Dialogs.Browses.push_back({true, T.PresetsFolder() + "Half.kelvanep"});
    T.Plugin->CmdLoadPreset();
  };
  auto SkinStart = [](F& T) {
    // A file where the settings folder belongs: the settings cannot be written.
    std::ofstream(PathOf(T.Documents.Path()) / "Kelvane") << "in the way";
    // The skin choice saves settings, and that save hits the file in the way.
    T.Plugin->ChooseSkin(2);
  };
  // While the error box is up, the skin's information box must not have appeared yet.
  auto OnlyThisBox = [](F& T) { EXPECT_EQ(T.Presenter.Boxes.size(), 1u); };

  const TCase Cases[] = {
      {"init yes", InitStart, "Init", "Initialize preset?", TMsgKind::Confirmation, TMsgButtons::YesNo,
       TMsgResult::Yes, InitUntouched,
       [](F& T) {
         // Yes resets the program: the end delay is back to 0 and the name is empty.
         EXPECT_EQ(T.Param("Note1 End"), 0);
         EXPECT_EQ(T.Plugin->PresetName(), "");
       }},
      {"init no", InitStart, "Init", "Initialize preset?", TMsgKind::Confirmation, TMsgButtons::YesNo,
       TMsgResult::No, InitUntouched, InitUntouched},
      {"overwrite yes", SaveStart, "Preset Exists", "Overwrite existing preset?", TMsgKind::Confirmation,
       TMsgButtons::YesNo, TMsgResult::Yes, SaveUntouched,
       [](F& T) {
         EXPECT_EQ(T.Plugin->PresetName(), "Keep");
         // The saved file holds exactly the current program chunk.
         EXPECT_EQ(ReadAll(T.PresetsFolder() + "Keep.kelvanep"), T.ProgramChunk());
       }},
      {"overwrite no", SaveStart, "Preset Exists", "Overwrite existing preset?", TMsgKind::Confirmation,
       TMsgButtons::YesNo, TMsgResult::No, SaveUntouched, SaveUntouched},
      {"unreadable preset file", LoadMissingStart, "Load Preset", "Error loading preset from file.\r\n\r\n\"Cannot open file",
       TMsgKind::Warning, TMsgButtons::OK, TMsgResult::OK,
       [](F& T) {
         EXPECT_EQ(T.Param("Note2 Start"), 9);
         EXPECT_EQ(T.Dialogs.MouseFlushes, 1);  // the browser's closing click is gone at once
       },
       [](F& T) { EXPECT_EQ(T.Param("Note2 Start"), 0); }},
      {"preset body fails", LoadHalfStart, "Load Preset", "Error loading preset.\r\n\r\n\"Stream read error\"",
       TMsgKind::Warning, TMsgButtons::OK, TMsgResult::OK,
       [](F& T) { EXPECT_NE(T.Plugin->PresetName(), "Half"); },
       [](F& T) { EXPECT_EQ(T.Plugin->PresetName(), "Half"); }},
      {"skin with unwritable settings", SkinStart, "Save Settings", "Error saving settings.\r\n\r\n\"",
       TMsgKind::Warning, TMsgButtons::OK, TMsgResult::OK, OnlyThisBox,
       [](F& T) {
         // The information box follows only after the error box is answered, and it is
         // asynchronous too.
         ASSERT_EQ(T.Presenter.Boxes.size(), 2u);
         EXPECT_EQ(T.Presenter.Boxes[1].Caption, "Change Skin");
         EXPECT_EQ(T.Presenter.Boxes[1].Text,
                   "Please close and re-open the plugin window for skin changes to take effect.");
         EXPECT_EQ(T.Presenter.Boxes[1].Kind, TMsgKind::Information);
         EXPECT_TRUE(T.Presenter.Boxes[1].Async);
         EXPECT_EQ(T.Plugin->Style(), 2);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::error_code Ignored;
    // The skin row leaves a file where the settings folder goes, so it is removed before each row;
    // the error code swallows the case where nothing is there.
    std::filesystem::remove_all(PathOf(Documents.Path()) / "Kelvane", Ignored);
    // Drops script answers left over from the previous row.
    Dialogs = {};
    Create();
    // Boxes from module creation are dropped, so index 0 is the command's own box.
    Presenter.Boxes.clear();
    // With AnswerLater on, each asynchronous box stays pending until Answer is called.
    Presenter.AnswerLater = true;
    C.Start(*this);
    // Exactly one box pending means the command stopped at its box and did not run on.
    ASSERT_EQ(Presenter.PendingCount(), 1u);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    const auto& Box = Presenter.Boxes[0];
    EXPECT_EQ(Box.Caption, C.Caption);
    // rfind from position 0 returns 0 only when Text starts with TextStart.
    EXPECT_EQ(Box.Text.rfind(C.TextStart, 0), 0u) << Box.Text;
    EXPECT_EQ(Box.Kind, C.Kind);
    EXPECT_EQ(Box.Buttons, C.Buttons);
    EXPECT_TRUE(Box.Async);
    C.Before(*this);
    // Must report that a pending box took this answer. The command goes on from here.
    ASSERT_TRUE(Presenter.Answer(C.Answer));
    C.After(*this);
    // Any further boxes are answered with OK, so none is still pending when the next row's
    // instance is created.
    while (Presenter.Answer(TMsgResult::OK)) {
    }
    // Turned off before the next Create, so that row's module creation answers at once.
    Presenter.AnswerLater = false;
  }
}

// Boxes from outside a user command keep their blocking form: module creation with a broken init
// preset and the host restoring a damaged state.
TEST_F(AnsweredLaterFixture, BoxesOutsideCommandsStillBlock) {
  // Turned on before Create, so module creation itself runs with deferred answers available.
  Presenter.AnswerLater = true;
  // A file that is not a valid preset stands where the init preset is looked for.
  WriteAll(PresetsFolder() + "init.kelvanep", {'n', 'o', 'p', 'e'});
  Create();
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  // Not asynchronous, so it was answered at once even though AnswerLater is on.
  EXPECT_FALSE(Presenter.Boxes[0].Async);
  std::vector<uint8_t> Damaged = HalfPreset();
  // The host restoring a program chunk, not a user command.
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Damaged.size()), Damaged.data(), 0);
  ASSERT_EQ(Presenter.Boxes.size(), 2u);
  EXPECT_EQ(Presenter.Boxes[1].Text, "Error loading preset.\r\n\r\n\"Stream read error\"");
  EXPECT_FALSE(Presenter.Boxes[1].Async);
  // Nothing was held back for a later answer.
  EXPECT_EQ(Presenter.PendingCount(), 0u);
}

}  // namespace
