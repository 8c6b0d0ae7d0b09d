// The plug-in's settings: its folders, the INI file with the skin, the lowest octave and the
// editor's zoom, and the one-time move of the settings an older edition left in the registry.
// [ui] every member but the folders, which are [any] once resolved; no lock: one thread uses it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IRegistry;
class TIniFile;

class TPluginSettings {
public:
  TPluginSettings();

  // Services the tests and the tools may replace before the plug-in is created.
  std::function<std::unique_ptr<IRegistry>()> OpenRegistry;  // the current user's registry
  std::function<std::string()> DocumentsFolderSource;        // the user's documents folder

  // Documents\Kelvane\<Product>\, its Presets folder and Settings.ini.
  void ResolveFolders(const std::string& Product);
  const std::string& BaseFolder() const { return FBaseFolder; }
  const std::string& PresetsFolder() const { return FPresetsFolder; }
  const std::string& SettingsFile() const { return FSettingsFile; }

  // Reads the settings. A registry key of Product's is moved once: its values are taken, Save
  // writes them to the file, and the key goes only when Save returns true. Otherwise the file is
  // read, with ReadExtra for the plug-in's own entries. Nothing raises: bad values fall back.
  void Load(const std::string& Product, const std::function<bool()>& Save,
            const std::function<void(TIniFile&)>& ReadExtra);
  // Writes the file, with WriteExtra for the plug-in's own entries; raises when it cannot.
  void Write(const std::function<void(TIniFile&)>& WriteExtra) const;

  int32_t Style() const { return FStyle; }
  int32_t Zoom() const { return FZoom; }  // percent of the editor's size, 0 following the system
  int32_t LowestOctave() const { return FLowestOctave; }
  // Each true when the value changed (and so has to be written).
  bool SetStyle(int32_t V);
  bool SetZoom(int32_t V);  // a chosen zoom is written from now on, even the one in use
  bool SetLowestOctave(int32_t V);

private:
  std::string FBaseFolder;
  std::string FPresetsFolder;
  std::string FSettingsFile;
  int32_t FStyle = 0;
  int32_t FZoom = 0;
  bool FZoomStored = false;  // written back only once a file had it or the user chose one
  int32_t FLowestOctave = 0;
};
