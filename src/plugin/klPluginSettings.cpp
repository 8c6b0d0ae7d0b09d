/*
 * Keeps the plug-in's settings. ResolveFolders derives the base folder, the presets folder and the
 * settings file from the documents folder and Product. Load then either moves an existing registry
 * key into the file or reads the INI file, and clamps Style to 0..4 and LowestOctave to -2..0 on
 * every path. Write recreates the base folder and writes the file. The setters only report whether
 * a value changed and leave saving to the caller. ResolveFolders has to run before Load or Write,
 * since both use FSettingsFile.
 */
#include "klPluginSettings.h"

#include "klCommon.h"
#include "klFiles.h"
#include "klIniFile.h"
#include "klRegistry.h"
#include "klText.h"

namespace {

const char* const kSettingsSection = "Config";
// The editor's zoom factors in percent, as the menu offers them.
constexpr int32_t kZoomPercents[] = {100, 125, 150, 175, 200};

// A missing entry, or text that is not a decimal 32-bit integer, gives Default; for example "abc"
// stored for Style gives 0.
int32_t ReadRegistryInteger(IRegistry& Reg, const std::string& Key, const std::string& Name, int32_t Default) {
  std::string Text;
  int32_t Value;
  if (Reg.ReadString(Key, Name, Text) && ParseDecimalInt32(Text, Value)) return Value;
  return Default;
}

}  // namespace

// Both services default to the real registry and documents folder; tests replace them before
// ResolveFolders or Load runs.
TPluginSettings::TPluginSettings() : OpenRegistry(&CreateCurrentUserRegistry), DocumentsFolderSource(&DocumentsFolder) {}

void TPluginSettings::ResolveFolders(const std::string& Product) {
  std::string Delim(1, kPathDelim);
  // With no DocumentsFolderSource the base path begins with the delimiter itself.
  FBaseFolder = (DocumentsFolderSource ? DocumentsFolderSource() : std::string()) + Delim + "Kelvane" + Delim + Product + Delim;
  FPresetsFolder = FBaseFolder + "Presets" + Delim;
  FSettingsFile = FBaseFolder + "Settings.ini";
}

void TPluginSettings::Load(const std::string& Product, const std::function<bool()>& Save,
                           const std::function<void(TIniFile&)>& ReadExtra) {
  bool Moved = false;
  bool Saved = true;
  try {
    // A null OpenRegistry, or a null registry from it, skips the move and falls through to reading
    // the file.
    std::unique_ptr<IRegistry> Reg = OpenRegistry ? OpenRegistry() : nullptr;
    std::string Key = "Software\\Kelvane\\" + Product;
    if (Reg && Reg->KeyExists(Key)) {
      // Once the product key exists the file is not read, even when the key has no Config subkey.
      // In that case the values keep what they held before Load, Saved stays true, and the key is
      // deleted unsaved.
      Moved = true;
      std::string Config = Key + "\\" + kSettingsSection;
      if (Reg->KeyExists(Config)) {
        FStyle = ReadRegistryInteger(*Reg, Config, "Style", 0);
        FLowestOctave = ReadRegistryInteger(*Reg, Config, "LowestOctave", -2);
        // Save is the caller's writer; its result alone decides whether the registry key is
        // deleted.
        Saved = Save();
      }
      // Until the file is written the key is the settings' only copy: it stays for the next start.
      if (Saved) Reg->DeleteKeyTree("Software\\Kelvane", Product);
    }
  } catch (const std::exception&) {
    // A registry that cannot be read or cleaned must not stop the plug-in from loading.
  }
  if (!Moved) {
    try {
      TIniFile Ini(FSettingsFile);
      FStyle = Ini.ReadInteger(kSettingsSection, "Style", 0);
      FLowestOctave = Ini.ReadInteger(kSettingsSection, "LowestOctave", -2);
      // -1 marks an absent entry. Any other value counts as stored, even one outside the menu's
      // list: 130 is kept as 0 and is later written back as 0.
      const int32_t Zoom = Ini.ReadInteger(kSettingsSection, "Zoom", -1);
      FZoomStored = Zoom != -1;
      // An unknown value follows the system.
      FZoom = 0;
      for (int32_t F : kZoomPercents)
        if (F == Zoom) FZoom = Zoom;
      if (ReadExtra) ReadExtra(Ini);
    } catch (const std::exception&) {
      // An unreadable file puts both values back to their defaults.
      FStyle = 0;
      FLowestOctave = -2;
    }
  }
  // Runs for the registry path and the file path alike, so a stored Style of 9 becomes 4 and a
  // LowestOctave of 3 becomes 0.
  FStyle = Clamp(FStyle, 0, 4);
  FLowestOctave = Clamp(FLowestOctave, -2, 0);
}

void TPluginSettings::Write(const std::function<void(TIniFile&)>& WriteExtra) const {
  ForceDirectories(FBaseFolder);
  TIniFile Ini(FSettingsFile);
  Ini.WriteInteger(kSettingsSection, "Style", FStyle);
  Ini.WriteInteger(kSettingsSection, "LowestOctave", FLowestOctave);
  // Zoom stays out of the file until one was read or chosen, so a default that follows the system
  // is not fixed by an early save.
  if (FZoomStored) Ini.WriteInteger(kSettingsSection, "Zoom", FZoom);
  if (WriteExtra) WriteExtra(Ini);
}

bool TPluginSettings::SetStyle(int32_t V) {
  if (V == FStyle) return false;
  FStyle = V;
  return true;
}

bool TPluginSettings::SetZoom(int32_t V) {
  // Marked as stored even when V equals the current zoom; the false return then only tells the
  // caller that no save is needed.
  FZoomStored = true;
  if (V == FZoom) return false;
  FZoom = V;
  return true;
}

bool TPluginSettings::SetLowestOctave(int32_t V) {
  if (V == FLowestOctave) return false;
  FLowestOctave = V;
  return true;
}
