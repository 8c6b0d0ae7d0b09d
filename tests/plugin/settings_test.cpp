// Per-user settings, the one-time move from the registry, host detection and host notices.
#include <fstream>

#include "PluginFixture.h"
#include "klMidiCommon.h"
#include "klPluginSettings.h"
#include "klRegistry.h"

namespace {
// The file is read in binary, so the "\r\n" line ends are compared exactly as written.
std::string ReadText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}
}  // namespace

TEST_F(PluginFixture, NoSettingsMeansDefaultsAndNoFile) {
  Create();
  EXPECT_EQ(Plugin->Style(), 0);
  EXPECT_EQ(Plugin->LowestOctave(), -2);
  // DisplayOctaveOffset is a shared value that follows LowestOctave: -2 here, and -1 after the
  // change further down.
  EXPECT_EQ(DisplayOctaveOffset.load(), -2);
  EXPECT_FALSE(std::filesystem::exists(Plugin->SettingsFile()));
  EXPECT_EQ(Plugin->SettingsFile(), BaseFolder() + "Settings.ini");
  // The presets folder ends with the path delimiter, so tests can append a file name to it
  // directly.
  EXPECT_EQ(Plugin->PresetsFolder(), BaseFolder() + "Presets" + std::string(1, kPathDelim));
}

TEST_F(PluginFixture, SettingsAreWrittenWhenChangedAndClampedOnLoad) {
  Create();
  // Changing a setting writes the file at once: a [Config] section, Style before LowestOctave,
  // CRLF line ends.
  Plugin->SetLowestOctave(-1);
  EXPECT_EQ(ReadText(Plugin->SettingsFile()), "[Config]\r\nStyle=0\r\nLowestOctave=-1\r\n");
  EXPECT_EQ(DisplayOctaveOffset.load(), -1);
  { std::ofstream(Plugin->SettingsFile(), std::ios::binary) << "[Config]\r\nStyle=9\r\nLowestOctave=-5\r\n"; }
  Create();
  // On load, Style 9 is clamped to 4 and LowestOctave -5 to -2.
  EXPECT_EQ(Plugin->Style(), 4);
  EXPECT_EQ(Plugin->LowestOctave(), -2);
  { std::ofstream(Plugin->SettingsFile(), std::ios::binary) << "[Config]\r\nStyle=abc\r\n"; }
  Create();
  // A non-numeric Style falls back to 0, and a missing LowestOctave to -2.
  EXPECT_EQ(Plugin->Style(), 0);
  EXPECT_EQ(Plugin->LowestOctave(), -2);
}

TEST_F(PluginFixture, ChoosingASkin) {
  Create();
  Plugin->ChooseSkin(0);  // already active: nothing
  EXPECT_TRUE(Presenter.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(Plugin->SettingsFile()));
  // Choosing a different skin writes Style=1 and shows one information box.
  Plugin->ChooseSkin(1);
  EXPECT_EQ(ReadText(Plugin->SettingsFile()), "[Config]\r\nStyle=1\r\nLowestOctave=-2\r\n");
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Change Skin");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Please close and re-open the plugin window for skin changes to take effect.");
  EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Information);
}

TEST_F(PluginFixture, SettingsFromTheRegistryMoveOnce) {
  // The fake registry set here is the one the next Create uses. It holds the values as strings.
  PendingRegistry = std::make_unique<TFakeRegistry>();
  PendingRegistry->SetString("Software\\Kelvane\\Harmolo\\Config", "Style", "3");
  PendingRegistry->SetString("Software\\Kelvane\\Harmolo\\Config", "LowestOctave", "-1");
  TFakeRegistry* Reg = PendingRegistry.get();
  Create();
  EXPECT_EQ(Plugin->Style(), 3);
  EXPECT_EQ(Plugin->LowestOctave(), -1);
  EXPECT_EQ(ReadText(Plugin->SettingsFile()), "[Config]\r\nStyle=3\r\nLowestOctave=-1\r\n");
  // After the move, the whole Harmolo key is gone but its parent Kelvane key remains.
  EXPECT_FALSE(Reg->KeyExists("Software\\Kelvane\\Harmolo"));
  EXPECT_TRUE(Reg->KeyExists("Software\\Kelvane"));
}

// The key is the settings' only copy until the file is written: a settings folder that cannot be
// made keeps it, and the next start moves the settings once the folder can be made.
TEST_F(PluginFixture, RegistrySettingsStayWhenTheFileCannotBeWritten) {
  // A plain file at the settings folder's path makes creating that folder fail.
  const std::filesystem::path InTheWay = PathOf(Documents.Path()) / "Kelvane";
  { std::ofstream(InTheWay) << "a file where the settings folder belongs"; }
  PendingRegistry = std::make_unique<TFakeRegistry>();
  PendingRegistry->SetString("Software\\Kelvane\\Harmolo\\Config", "Style", "3");
  PendingRegistry->SetString("Software\\Kelvane\\Harmolo\\Config", "LowestOctave", "-1");
  TFakeRegistry* Reg = PendingRegistry.get();
  Create();
  EXPECT_EQ(Plugin->Style(), 3);
  EXPECT_EQ(Plugin->LowestOctave(), -1);
  // The values are still used for this instance, the key is kept, and one Save Settings error box
  // is shown.
  EXPECT_TRUE(Reg->KeyExists("Software\\Kelvane\\Harmolo\\Config"));
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Save Settings");
  EXPECT_EQ(Presenter.Boxes[0].Text.rfind("Error saving settings.\r\n\r\n\"", 0), 0u);

  // With the file removed, the next start can make the folder, moves the settings and deletes the
  // key without any message.
  std::filesystem::remove(InTheWay);
  Presenter.Boxes.clear();
  Create();
  EXPECT_EQ(Plugin->Style(), 3);
  EXPECT_EQ(ReadText(Plugin->SettingsFile()), "[Config]\r\nStyle=3\r\nLowestOctave=-1\r\n");
  EXPECT_FALSE(Reg->KeyExists("Software\\Kelvane\\Harmolo"));
  EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(PluginFixture, ARegistryKeyWithoutConfigIsRemovedAndTheFileIgnored) {
  Create();
  Plugin->SetStyle(2);
  PendingRegistry = std::make_unique<TFakeRegistry>();
  // The key has no Config subkey and deleting it fails. The instance is still created, with Style
  // 0 and LowestOctave 0 rather than the Style 2 written just before.
  PendingRegistry->AddKey("Software\\Kelvane\\Harmolo");
  PendingRegistry->DeleteFails = true;  // and a failing delete does not stop the instance
  Create();
  EXPECT_EQ(Plugin->Style(), 0);
  EXPECT_EQ(Plugin->LowestOctave(), 0);
}

// The settings part alone: a zoom is written back only once a file had one or the user chose one,
// even the zoom in use; an unknown zoom follows the system.
TEST(PluginSettings, ZoomIsWrittenBackOnlyOnceStoredOrChosen) {
  struct TCase {
    const char* File;  // Settings.ini before; "" for none
    int32_t Choose;    // a zoom chosen after loading, -1 for none
    int32_t Zoom;
    const char* Written;
  };
  // No file and no choice writes no Zoom. Choosing 0 writes Zoom=0. A stored 150 is kept. A stored
  // 130 loads as 0 and is written back as 0. Choosing 200 replaces a stored 150.
  const TCase Cases[] = {
      {"", -1, 0, "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\n"},
      {"", 0, 0, "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=0\r\n"},
      {"[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=150\r\n", -1, 150, "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=150\r\n"},
      {"[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=130\r\n", -1, 0, "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=0\r\n"},
      {"[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=150\r\n", 200, 200, "[Config]\r\nStyle=0\r\nLowestOctave=-2\r\nZoom=200\r\n"},
  };
  for (const TCase& C : Cases) {
    TTempFolder Docs;
    TPluginSettings S;
    // A null registry leaves nothing to move, so only the file, if any, is read.
    S.OpenRegistry = [] { return std::unique_ptr<IRegistry>(); };
    S.DocumentsFolderSource = [&Docs] { return Docs.Bare(); };
    S.ResolveFolders("Harmolo");
    // An empty File string means no settings file is created for the case.
    if (*C.File) {
      std::filesystem::create_directories(PathOf(S.BaseFolder()));
      std::ofstream(PathOf(S.SettingsFile()), std::ios::binary) << C.File;
    }
    S.Load("Harmolo", [] { return true; }, nullptr);
    if (C.Choose >= 0) S.SetZoom(C.Choose);
    EXPECT_EQ(S.Zoom(), C.Zoom) << C.File;
    S.Write(nullptr);
    EXPECT_EQ(ReadText(S.SettingsFile()), C.Written) << C.File << " " << C.Choose;
  }
}

TEST_F(PluginFixture, HostProductDecidesTheTouchNotice) {
  struct TCase {
    const char* Product;
    bool Notice;
  } const Cases[] = {{"Live", false}, {"Bitwig Studio", false}, {"", false}, {"REAPER", true}, {"live", true}};
  for (const auto& C : Cases) {
    Host.Product = C.Product;
    Create();
    SetParam("Note2 Velocity Scale", 50);
    Host.Automations.clear();
    Plugin->TouchParameter("Note2 Velocity Scale");
    if (C.Notice) {
      ASSERT_EQ(Host.Automations.size(), 1u) << C.Product;
      // The notice carries index 10 and the normalized value 0.75 for 50, and leaves the parameter
      // at 50.
      EXPECT_EQ(Host.Automations[0].first, 10);
      EXPECT_FLOAT_EQ(Host.Automations[0].second, 0.75f);
    } else {
      EXPECT_TRUE(Host.Automations.empty()) << C.Product;
    }
    EXPECT_EQ(Param("Note2 Velocity Scale"), 50);
  }
}

TEST_F(PluginFixture, StateChangedNoticeIsTheHostsOwnAndWritesNoParameter) {
  Create();
  SetParam("Note1 Start", 250);
  Host.Automations.clear();
  // The notice goes to the host as a state change only, with no automation and no change to the
  // stored parameter.
  Plugin->NotifyStateChanged();
  EXPECT_EQ(Host.StateChanges, 1);
  EXPECT_TRUE(Host.Automations.empty()) << "a parameter write would record stray automation";
  EXPECT_EQ(Param("Note1 Start"), 250);
}

TEST_F(PluginFixture, WheelNoticeWithoutEditorDoesNothing) {
  Create();
  // With no editor open, this vendor-specific call returns 0.
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, 0x57686565, nullptr, 0), 0);
}

#ifdef _WIN32
#include <windows.h>

// The move through the real current-user registry, as a Windows host sees it.
TEST_F(PluginFixture, SettingsMoveOutOfTheWindowsRegistry) {
  HKEY Key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvane\\Harmolo\\Config", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &Key, nullptr),
            ERROR_SUCCESS);
  // sizeof includes the terminating null, so each REG_SZ value is stored with it.
  const wchar_t Style[] = L"2", Octave[] = L"0";
  RegSetValueExW(Key, L"Style", 0, REG_SZ, reinterpret_cast<const BYTE*>(Style), sizeof(Style));
  RegSetValueExW(Key, L"LowestOctave", 0, REG_SZ, reinterpret_cast<const BYTE*>(Octave), sizeof(Octave));
  RegCloseKey(Key);

  // The plugin is wired up by hand rather than through Create, so that VSTModuleCreate opens the
  // real registry: presenter, documents folder, Prepare, engine host, attach, then create.
  Vst2 = std::make_unique<TVst2Effect>(&TScriptedHost::Callback);
  Plugin = std::make_unique<TVSTPlugin>();
  Plugin->SetMessagePresenter(&Presenter);
  std::string Docs = Documents.Bare();
  Plugin->Settings().DocumentsFolderSource = [Docs] { return Docs; };
  Plugin->Prepare();
  Plugin->SetEngineHost(Vst2.get());
  Vst2->Attach(Plugin.get());
  Plugin->VSTModuleCreate();  // with the real registry
  EXPECT_EQ(Plugin->Style(), 2);
  EXPECT_EQ(Plugin->LowestOctave(), 0);
  EXPECT_EQ(ReadText(Plugin->SettingsFile()), "[Config]\r\nStyle=2\r\nLowestOctave=0\r\n");
  HKEY Gone;
  // The move deletes the Harmolo key but keeps its parent Kelvane key.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvane\\Harmolo", 0, KEY_READ, &Gone), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvane", 0, KEY_READ, &Gone), ERROR_SUCCESS);
  RegCloseKey(Gone);
}
#else
// Linux has no registry: the move is a no-op and the settings file decides.
TEST_F(PluginFixture, NoRegistryOnLinux) {
  // On this platform, the current-user registry reports no Harmolo key.
  auto Reg = CreateCurrentUserRegistry();
  EXPECT_FALSE(Reg->KeyExists("Software\\Kelvane\\Harmolo"));
}
#endif
