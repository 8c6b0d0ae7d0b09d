/*
 * Finds the user's documents folder. The sources are tried in order: the XDG_DOCUMENTS_DIR
 * environment variable, then its entry in user-dirs.dirs, then $HOME/Documents. A value must be
 * absolute or start with $HOME, and anything else counts as unset, so the next source is tried.
 * The result has trailing delimiters removed.
 */
#include <cstdlib>

#include "klCommon.h"
#include "klFiles.h"
#include "klPathText.h"

namespace {

constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR";

std::string EnvText(const char* Name) {
  const char* Value = std::getenv(Name);
  // An unset variable reads as empty text.
  return Value ? Value : "";
}

// "$HOME/Docs" and "${HOME}/Docs" name a folder in Home; other values must be absolute.
std::string ExpandedFolder(const std::string& Value, const std::string& Home) {
  for (const char* Prefix : {"$HOME", "${HOME}"}) {
    const std::string Head = Prefix;
    // The prefix must end at '/' or at the end of the value, so "$HOMEX" is not expanded. For
    // example, "$HOME/Docs" with Home "/home/u" gives "/home/u/Docs", and an empty Home gives an
    // empty result.
    if (Value.compare(0, Head.size(), Head) == 0 && (Value.size() == Head.size() || Value[Head.size()] == '/'))
      return Home.empty() ? "" : Home + Value.substr(Head.size());
  }
  return !Value.empty() && Value[0] == '/' ? Value : "";
}

// The shell-quoted value of a line 'XDG_DOCUMENTS_DIR="$HOME/Documents"'.
std::string UnquotedValue(const std::string& Text) {
  std::string Value;
  bool Quoted = false;
  // Double quotes toggle quoting and are dropped. A backslash keeps the next character as it is.
  // An unquoted blank, tab or '#' ends the value. For example, "$HOME/My Docs" # x gives $HOME/My
  // Docs.
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '"') {
      Quoted = !Quoted;
    } else if (Text[I] == '\\' && I + 1 < Text.size()) {
      Value += Text[++I];
    } else if (!Quoted && (Text[I] == ' ' || Text[I] == '\t' || Text[I] == '#')) {
      break;
    } else {
      Value += Text[I];
    }
  }
  return Value;
}

std::string UserDirsEntry(const std::string& FileText) {
  size_t Start = 0;
  while (Start < FileText.size()) {
    size_t End = FileText.find('\n', Start);
    if (End == std::string::npos) End = FileText.size();
    const std::string Line = TrimBlanks(FileText.substr(Start, End - Start));
    const std::string Head = std::string(kDocumentsKey) + "=";
    // Lines are trimmed, and the first one that begins with the key followed directly by '=' gives
    // the value.
    if (Line.compare(0, Head.size(), Head) == 0) return UnquotedValue(Line.substr(Head.size()));
    Start = End + 1;
  }
  return "";
}

std::string UserDirsFile(const std::string& Home) {
  const std::string ConfigHome = EnvText("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, and the file is looked for under Home/.config instead.
  if (!ConfigHome.empty() && ConfigHome[0] == '/') return ConfigHome + "/user-dirs.dirs";
  return Home.empty() ? "" : Home + "/.config/user-dirs.dirs";
}

std::string FolderFromUserDirs(const std::string& Home) {
  const std::string File = UserDirsFile(Home);
  if (File.empty() || !FileIsPresent(File)) return "";
  try {
    const std::vector<uint8_t> Bytes = ReadFileBytes(File);
    return ExpandedFolder(UserDirsEntry(std::string(Bytes.begin(), Bytes.end())), Home);
  } catch (const EklError&) {
    return "";
  }
}

std::string NamedDocumentsFolder() {
  const std::string Home = EnvText("HOME");
  // The environment variable wins over the file.
  std::string Folder = ExpandedFolder(EnvText(kDocumentsKey), Home);
  if (Folder.empty()) Folder = FolderFromUserDirs(Home);
  if (Folder.empty() && !Home.empty()) Folder = Home + "/Documents";
  return Folder;
}

}  // namespace

std::string DocumentsFolder() { return WithoutTrailingDelimiters(NamedDocumentsFolder()); }
