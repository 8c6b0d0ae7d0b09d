// The presets: the init preset, the menu's preset commands and the factory presets shipped beside
// the library. [ui], through the state store.
#include <string>
#include <vector>

#include "klCommon.h"
#include "klFactoryPresetInstaller.h"
#include "klFiles.h"
#include "klMemoryStreamChunk.h"
#include "klMessageBox.h"
#include "klVSTPluginBase.h"

namespace {

const char* const kPresetExtension = ".kelvanep";

void ReadContainerFile(const std::string& Path, TMemoryStreamChunk& Chunk) {
  std::vector<uint8_t> Bytes = ReadFileBytes(Path);
  Chunk.LoadFromBytes(Bytes.data(), Bytes.size());
}

}  // namespace

std::string TVSTPluginBase::PresetFile(const std::string& Name) const {
  return PresetsFolder() + Name + kPresetExtension;
}

void TVSTPluginBase::LoadInitPreset() {
  auto Lock = FState.Hold();
  std::string Path = PresetFile("init");
  if (!FileIsPresent(Path)) {
    ResetToDefaults();
    return;
  }
  TMemoryStreamChunk Chunk;
  try {
    ReadContainerFile(Path, Chunk);
  } catch (const std::exception& E) {
    ShowError("Load Preset", "Error loading preset from file.", E.what(), nullptr);
    ResetToDefaults();
    return;
  }
  if (LoadState(Chunk, false, nullptr)) {
    SetPresetName("");
    NotifyStateChanged();
  } else {
    ResetToDefaults();
  }
}

void TVSTPluginBase::CmdInit() {
  FEditorLink.Presenter().ShowMessageBoxAsync(OwnerWindow(), "Initialize preset?", "Init", TMsgKind::Confirmation,
                                 TMsgButtons::YesNo, [this](TMsgResult Answer) {
                                   if (Answer == TMsgResult::No) return;
                                   LoadInitPreset();
                                   if (IPluginEditor* E = Editor()) {
                                     E->UpdateControls();
                                     E->ShowInfo("");
                                   }
                                 });
}

void TVSTPluginBase::CmdLoadPreset() {
  if (!Dialogs()) return;
  Dialogs()->BrowsePresets(PresetsFolder(), PresetName(), [this](bool Ok, const std::string& Path) {
    if (Ok) {
      LoadPresetFile(Path);
    } else if (std::string Name = PresetName(); !Name.empty() && !FileIsPresent(PresetFile(Name))) {
      SetPresetName("");
    }
    // The click that closed the browser must not reach the editor. None when the editor's closing
    // closed the browser.
    if (IPluginDialogs* D = Dialogs()) D->FlushMouseMessages();
  });
}

void TVSTPluginBase::LoadPresetFile(const std::string& Path) {
  TMemoryStreamChunk Chunk;
  try {
    ReadContainerFile(Path, Chunk);
  } catch (const std::exception& E) {
    ShowCommandError("Load Preset", "Error loading preset from file.", E.what(),
                     [this] { FParameterValues->ResetAll(); });
    return;
  }
  // The body's own error is told first; the file's name is shown whatever the body held.
  std::string Error;
  if (ReadState(Chunk, false, Error))
    SetPresetName(FileBaseName(Path));
  else
    ShowCommandError("Load Preset", "Error loading preset.", Error, [this, Path] { SetPresetName(FileBaseName(Path)); });
}

void TVSTPluginBase::CmdSavePreset() {
  if (!Dialogs()) return;
  Dialogs()->InputText("Save Preset", "Name", PresetName(), 50, true, [this](bool Ok, const std::string& Text) {
    if (!Ok) return;
    std::string Name = SafeFileName(TrimBlanks(Text));
    if (Name.empty()) {
      if (!PresetName().empty()) {
        SetPresetName("");
        NotifyStateChanged();
      }
      return;
    }
    std::string Path = PresetFile(Name);
    bool Exists = false;
    try {
      Exists = FileIsPresent(Path);
    } catch (const std::exception& E) {
      ShowCommandError("Save Preset", "Error saving preset to file.", E.what(), nullptr);
      return;
    }
    if (!Exists) return SavePresetFile(Name, Path);
    FEditorLink.Presenter().ShowMessageBoxAsync(OwnerWindow(), "Overwrite existing preset?", "Preset Exists",
                                   TMsgKind::Confirmation, TMsgButtons::YesNo, [this, Name, Path](TMsgResult Answer) {
                                     if (Answer != TMsgResult::No) SavePresetFile(Name, Path);
                                   });
  });
}

void TVSTPluginBase::InstallFactoryPresetsOnce() {
  FFactoryPresetsFolder = FactoryPresetsSource ? FactoryPresetsSource() : std::string();
  try {
    // Only a presets folder that is not there yet: one the user has emptied stays empty.
    if (!FolderIsPresent(PresetsFolder())) InstallFactoryPresets(FFactoryPresetsFolder, PresetsFolder());
  } catch (const std::exception&) {
    // A folder that cannot be written must not stop the plug-in from loading; the menu can retry.
  }
}

int TVSTPluginBase::FactoryPresetCount() const {
  return static_cast<int>(FactoryPresetNames(FFactoryPresetsFolder).size());
}

void TVSTPluginBase::CmdRestoreFactoryPresets() {
  try {
    int Restored = InstallFactoryPresets(FFactoryPresetsFolder, PresetsFolder());
    ShowInfo("Factory presets restored: " + IntToText(Restored, false));
  } catch (const std::exception& E) {
    ShowCommandError("Restore Factory Presets", "Error restoring factory presets.", E.what(), nullptr);
  }
}

void TVSTPluginBase::SavePresetFile(const std::string& Name, const std::string& Path) {
  try {
    SetPresetName(Name);
    TMemoryStreamChunk Chunk;
    if (!SaveState(Chunk, OwnerWindow())) return;
    ForceDirectories(PresetsFolder());
    WriteFileReplacing(Path, Chunk.SaveToBytes());
    NotifyStateChanged();
  } catch (const std::exception& E) {
    ShowCommandError("Save Preset", "Error saving preset to file.", E.what(), nullptr);
  }
}
