/*
 * Runs the preset commands through TVSTPluginBase. Each preset is a whole stored state kept in a
 * file named after the preset in the plug-in's presets folder, and it is loaded through a memory
 * chunk. The menu commands go through asynchronous dialogs and message boxes, so their work runs
 * in callbacks that capture this. Errors are shown by the plug-in instead of being raised.
 * LoadInitPreset and InstallFactoryPresetsOnce run at creation, and the factory folder found then
 * is kept for FactoryPresetCount and RestoreFactoryPresets.
 */
#include "klPresetCommands.h"

#include <vector>

#include "klCommon.h"
#include "klFactoryPresetInstaller.h"
#include "klFiles.h"
#include "klMemoryStreamChunk.h"
#include "klMessageBox.h"
#include "klVSTPluginBase.h"

namespace {

const char* const kPresetExtension = ".kelvanep";

// Any read failure raises, and each caller turns it into an error box.
void ReadContainerFile(const std::string& Path, TMemoryStreamChunk& Chunk) {
  std::vector<uint8_t> Bytes = ReadFileBytes(Path);
  Chunk.LoadFromBytes(Bytes.data(), Bytes.size());
}

}  // namespace

std::string TPresetCommands::PresetFile(const std::string& Name) const {
  return FPlugin.PresetsFolder() + Name + kPresetExtension;
}

void TPresetCommands::LoadInitPreset() {
  TVSTPluginBase& P = FPlugin;
  // The state stays held for the whole load, including any fallback reset.
  auto Lock = P.FState.Hold();
  std::string Path = PresetFile("init");
  // Without an init file the plug-in simply resets to defaults, with no message.
  if (!FileIsPresent(Path)) {
    P.ResetToDefaults();
    return;
  }
  TMemoryStreamChunk Chunk;
  try {
    ReadContainerFile(Path, Chunk);
  } catch (const std::exception& E) {
    P.ShowError("Load Preset", "Error loading preset from file.", E.what(), nullptr);
    P.ResetToDefaults();
    return;
  }
  // A loaded init preset clears the preset name; a state that does not load falls back to
  // defaults.
  if (P.LoadState(Chunk, false, nullptr)) {
    P.SetPresetName("");
    P.NotifyStateChanged();
  } else {
    P.ResetToDefaults();
  }
}

void TPresetCommands::Init() {
  FPlugin.MessagePresenter().ShowMessageBoxAsync(
      FPlugin.OwnerWindow(), "Initialize preset?", "Init", TMsgKind::Confirmation, TMsgButtons::YesNo,
      [this](TMsgResult Answer) {
        // Only an explicit No stops the reset; any other answer goes ahead.
        if (Answer == TMsgResult::No) return;
        LoadInitPreset();
        // The editor may have closed by the time the answer comes, hence the check.
        if (IPluginEditor* E = FPlugin.Editor()) {
          E->UpdateControls();
          E->ShowInfo("");
        }
      });
}

void TPresetCommands::LoadPreset() {
  if (!FPlugin.Dialogs()) return;
  FPlugin.Dialogs()->BrowsePresets(FPlugin.PresetsFolder(), FPlugin.PresetName(), [this](bool Ok, const std::string& Path) {
    if (Ok) {
      LoadPresetFile(Path);
    } else if (std::string Name = FPlugin.PresetName(); !Name.empty() && !FileIsPresent(PresetFile(Name))) {
      FPlugin.SetPresetName("");
    }
    // The click that closed the browser must not reach the editor. None when the editor's closing
    // closed the browser.
    if (IPluginDialogs* D = FPlugin.Dialogs()) D->FlushMouseMessages();
  });
}

void TPresetCommands::LoadPresetFile(const std::string& Path) {
  TVSTPluginBase& P = FPlugin;
  TMemoryStreamChunk Chunk;
  try {
    ReadContainerFile(Path, Chunk);
  } catch (const std::exception& E) {
    // The callback given to the error box resets every parameter value.
    P.ShowCommandError("Load Preset", "Error loading preset from file.", E.what(),
                       [this] { FPlugin.ParameterValues().ResetAll(); });
    return;
  }
  // The body's own error is told first; the file's name is shown whatever the body held.
  std::string Error;
  // ReadState fills Error with its own text. On failure the callback still sets the file's base
  // name as the preset name.
  if (P.ReadState(Chunk, false, Error))
    P.SetPresetName(FileBaseName(Path));
  else
    P.ShowCommandError("Load Preset", "Error loading preset.", Error,
                       [this, Path] { FPlugin.SetPresetName(FileBaseName(Path)); });
}

void TPresetCommands::SavePreset() {
  if (!FPlugin.Dialogs()) return;
  // Allows up to 50 characters. A blank entry is allowed so that it can clear the current preset
  // name.
  FPlugin.Dialogs()->InputText("Save Preset", "Name", FPlugin.PresetName(), 50, true, [this](bool Ok, const std::string& Text) {
    if (!Ok) return;
    // Blanks are trimmed before SafeFileName, so "  Pad  " arrives as "Pad".
    std::string Name = SafeFileName(TrimBlanks(Text));
    if (Name.empty()) {
      // Notifies only when a name was actually cleared.
      if (!FPlugin.PresetName().empty()) {
        FPlugin.SetPresetName("");
        FPlugin.NotifyStateChanged();
      }
      return;
    }
    std::string Path = PresetFile(Name);
    bool Exists = false;
    try {
      // FileIsPresent can raise; in that case the error is shown and nothing is saved.
      Exists = FileIsPresent(Path);
    } catch (const std::exception& E) {
      FPlugin.ShowCommandError("Save Preset", "Error saving preset to file.", E.what(), nullptr);
      return;
    }
    if (!Exists) return SavePresetFile(Name, Path);
    FPlugin.MessagePresenter().ShowMessageBoxAsync(
        FPlugin.OwnerWindow(), "Overwrite existing preset?", "Preset Exists", TMsgKind::Confirmation,
        TMsgButtons::YesNo, [this, Name, Path](TMsgResult Answer) {
          // Overwrites unless the answer is explicitly No.
          if (Answer != TMsgResult::No) SavePresetFile(Name, Path);
        });
  });
}

void TPresetCommands::InstallFactoryPresetsOnce() {
  // Kept for later counting and restoring, even when the folder already exists and nothing is
  // installed now.
  FFactoryPresetsFolder = FPlugin.FactoryPresetsSource ? FPlugin.FactoryPresetsSource() : std::string();
  try {
    // Only a presets folder that is not there yet: one the user has emptied stays empty.
    if (!FolderIsPresent(FPlugin.PresetsFolder())) InstallFactoryPresets(FFactoryPresetsFolder, FPlugin.PresetsFolder());
  } catch (const std::exception&) {
    // A folder that cannot be written must not stop the plug-in from loading; the menu can retry.
  }
}

int TPresetCommands::FactoryPresetCount() const {
  return static_cast<int>(FactoryPresetNames(FFactoryPresetsFolder).size());
}

void TPresetCommands::RestoreFactoryPresets() {
  try {
    // Installs into the folder whether or not it exists, and reports the count that
    // InstallFactoryPresets returns.
    int Restored = InstallFactoryPresets(FFactoryPresetsFolder, FPlugin.PresetsFolder());
    FPlugin.ShowInfo("Factory presets restored: " + IntToText(Restored, false));
  } catch (const std::exception& E) {
    FPlugin.ShowCommandError("Restore Factory Presets", "Error restoring factory presets.", E.what(), nullptr);
  }
}

void TPresetCommands::SavePresetFile(const std::string& Name, const std::string& Path) {
  try {
    // The name is set before the state is saved, and it stays set even when saving then fails.
    FPlugin.SetPresetName(Name);
    TMemoryStreamChunk Chunk;
    // A false SaveState means nothing is written and no change is notified.
    if (!FPlugin.SaveState(Chunk, FPlugin.OwnerWindow())) return;
    // The folder is made right before the write, since it may have been removed since start-up.
    ForceDirectories(FPlugin.PresetsFolder());
    WriteFileReplacing(Path, Chunk.SaveToBytes());
    FPlugin.NotifyStateChanged();
  } catch (const std::exception& E) {
    FPlugin.ShowCommandError("Save Preset", "Error saving preset to file.", E.what(), nullptr);
  }
}
