/*
 * Tests where DocumentsFolder finds the documents folder. On Linux each case sets or clears
 * XDG_DOCUMENTS_DIR, XDG_CONFIG_HOME and HOME through TScopedEnv, and the table fixes the order.
 * An absolute XDG_DOCUMENTS_DIR, with $HOME or ${HOME} expanded, wins. Next comes user-dirs.dirs
 * under XDG_CONFIG_HOME, then HOME/.config, then HOME/Documents. Without HOME the answer is empty.
 * On Windows the test only checks that the folder exists and has no trailing backslash.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "klFiles.h"
#include "shared/klTempFolder.h"

namespace {

#ifndef _WIN32

// Sets or clears one environment variable for the life of the object.
class TScopedEnv {
public:
  TScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
    // The old value is read before Apply so the destructor can put it back; an unset variable is
    // restored as unset.
    if (const char* Old = std::getenv(Name)) FOld = Old;
    Apply(Value);
  }
  ~TScopedEnv() { Apply(FOld); }
  // A copy would restore the variable a second time when it is destroyed.
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  void Apply(const std::optional<std::string>& Value) {
    if (Value) ::setenv(FName, Value->c_str(), 1);
    else ::unsetenv(FName);
  }
  // Only the pointer is kept, so the name must outlive the object, as the literals passed here do.
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(DocumentsFolderTest, XdgSourcesInTurn) {
  TTempFolder Home, Config;
  Config.Put("user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  std::filesystem::create_directory(PathOf(Home.File(".config")));
  // Leading spaces, escaped quotes, a trailing slash and a trailing comment, all of which the
  // reader must strip.
  Home.Put(".config/user-dirs.dirs", "  XDG_DOCUMENTS_DIR=\"/srv/My \\\"Docs\\\"/\"  # moved\n");
  // Path() ends in a separator, so the last character is dropped to make HOME join expected paths
  // with one slash.
  const std::string HomeDir = Home.Path().substr(0, Home.Path().size() - 1);
  const std::string ConfigDir = Config.Path().substr(0, Config.Path().size() - 1);
  using TVar = std::optional<std::string>;
  const struct {
    TVar Documents, ConfigHome, HomeVar;
    std::string Expected;
  } Cases[] = {
      {"/data/Docs/", ConfigDir, HomeDir, "/data/Docs"},
      {"$HOME/Papers", std::nullopt, HomeDir, HomeDir + "/Papers"},
      {"${HOME}", std::nullopt, HomeDir, HomeDir},
      {std::nullopt, ConfigDir, HomeDir, HomeDir + "/Dokumente"},
      {"", ConfigDir, HomeDir, HomeDir + "/Dokumente"},
      {"relative/Docs", ConfigDir, HomeDir, HomeDir + "/Dokumente"},
      {std::nullopt, std::nullopt, HomeDir, "/srv/My \"Docs\""},
      {std::nullopt, "/nonexistent-config", "/nonexistent-home", "/nonexistent-home/Documents"},
      {"$HOME/Papers", std::nullopt, std::nullopt, ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& Case : Cases) {
    // Each case's variables are restored when the iteration ends, so the cases do not leak into
    // one another.
    TScopedEnv Documents("XDG_DOCUMENTS_DIR", Case.Documents), ConfigHome("XDG_CONFIG_HOME", Case.ConfigHome),
        HomeVar("HOME", Case.HomeVar);
    EXPECT_EQ(DocumentsFolder(), Case.Expected)
        << Case.Documents.value_or("-") << " | " << Case.ConfigHome.value_or("-") << " | " << Case.HomeVar.value_or("-");
  }
}

#else

TEST(DocumentsFolderTest, ShellPersonalFolder) {
  const std::string Folder = DocumentsFolder();
  ASSERT_FALSE(Folder.empty());
  EXPECT_NE(Folder.back(), '\\');
  EXPECT_TRUE(FolderIsPresent(Folder)) << Folder;
}

#endif

}  // namespace
