/*
 * Connects TPluginSettings to the plug-in. Load passes Save as the writer for the registry move,
 * along with the plug-in's readers for its own extra entries. Each setter saves only when its
 * value changed. Save turns a write failure into an error box and returns false.
 * DisplayOctaveOffset mirrors LowestOctave as an atomic int8_t and is set by Load and
 * SetLowestOctave. ChooseSkin stores the style and tells the user to reopen the window, and
 * ApplySkin activates the stored style through the editor class.
 */
#include "klSettingsCommands.h"

#include <exception>
#include <string>

#include "klEditorClass.h"
#include "klIniFile.h"
#include "klMessageBox.h"
#include "klMidiCommon.h"
#include "klVSTPluginBase.h"

void TSettingsCommands::Load() {
  TVSTPluginBase& P = FPlugin;
  P.FSettings.Load(P.ProductName, [this] { return Save(); }, [&P](TIniFile& Ini) { P.ReadExtraSettings(Ini); });
  // Stored after Load, so the value is the clamped one in -2..0, which fits an int8_t.
  DisplayOctaveOffset.store(static_cast<int8_t>(P.FSettings.LowestOctave()));
}

void TSettingsCommands::Write() {
  TVSTPluginBase& P = FPlugin;
  P.FSettings.Write([&P](TIniFile& Ini) { P.WriteExtraSettings(Ini); });
}

bool TSettingsCommands::Save() {
  try {
    Write();
    return true;
  } catch (const std::exception& E) {
    // The error box is owned by the plug-in's window.
    FPlugin.ShowError("Save Settings", "Error saving settings.", E.what(), FPlugin.OwnerWindow());
    return false;
  }
}

void TSettingsCommands::SetStyle(int32_t V) {
  if (FPlugin.FSettings.SetStyle(V)) Save();
}

void TSettingsCommands::ChooseZoom(int32_t Zoom) {
  if (FPlugin.FSettings.SetZoom(Zoom)) Save();
}

void TSettingsCommands::SetLowestOctave(int32_t V) {
  if (!FPlugin.FSettings.SetLowestOctave(V)) return;
  DisplayOctaveOffset.store(static_cast<int8_t>(V));
  Save();
}

void TSettingsCommands::ChooseSkin(int32_t Index) {
  // Nothing is saved or shown when the same skin is chosen again.
  if (!FPlugin.FSettings.SetStyle(Index)) return;
  auto TellToReopen = [this] {
    FPlugin.MessagePresenter().ShowMessageBoxAsync(
        FPlugin.OwnerWindow(), "Please close and re-open the plugin window for skin changes to take effect.",
        "Change Skin", TMsgKind::Information, TMsgButtons::OK, nullptr);
  };
  // A failed save is told first; the hint follows once that box is answered.
  try {
    Write();
  } catch (const std::exception& E) {
    // Unlike SetStyle, the failure goes through ShowCommandError, so the reopen hint runs as its
    // callback after the error.
    FPlugin.ShowCommandError("Save Settings", "Error saving settings.", E.what(), TellToReopen);
    return;
  }
  TellToReopen();
}

void TSettingsCommands::ApplySkin() {
  const TEditorClass* Class = EditorClass();
  // With no editor class or no skin hook there is nothing to activate.
  if (!Class || !Class->ActivateSkin) return;
  try {
    Class->ActivateSkin(FPlugin.FSettings.Style());
  } catch (const std::exception& E) {
    // The warning has no owner window.
    FPlugin.MessagePresenter().ShowMessageBoxAsync(
        nullptr, std::string("Error loading skin.\r\n\r\n\"") + E.what() + "\"", "Load Skin", TMsgKind::Warning,
        TMsgButtons::OK, nullptr);
  }
}
