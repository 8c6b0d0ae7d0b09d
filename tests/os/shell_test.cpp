/*
 * Off Windows, checks how ShellOpen and ShowFolderInExplorer hand a path to the opener program set
 * with SetShellOpenProgram. The path must arrive as one literal argument, option-like names get a
 * path prefix, a bare program name is looked up on PATH, and a program that cannot start is
 * reported as failure. In these tests ShellOpen returns 33 on success and 2 when the program does
 * not start.
 */
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/stat.h>

#include <cstdlib>

#include "klFiles.h"
#include "klShell.h"
#include "shared/klTempFolder.h"

namespace {

using TArguments = std::vector<std::string>;

// Opens through a script that writes each argument it receives, NUL-terminated, to a file.
class ShellTest : public testing::Test {
protected:
  TTempFolder Folder;
  std::string Recorded = Folder.File("arguments");

  void SetUp() override {
    const std::string Script = Folder.Put("opener", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + Recorded + "'\n");
    ::chmod(Script.c_str(), 0755);
    SetShellOpenProgram(Script);
  }
  void TearDown() override { SetShellOpenProgram("xdg-open"); }

  TArguments Arguments() {
    // Waiting first makes sure the script has finished writing before the file is read.
    WaitForShellChildren();
    const std::string Text = Folder.Contents("arguments");
    TArguments Result;
    for (size_t Start = 0, End; (End = Text.find('\0', Start)) != std::string::npos; Start = End + 1)
      Result.push_back(Text.substr(Start, End - Start));
    return Result;
  }
};

TEST_F(ShellTest, HostileFileNameArrivesAsOneLiteralArgument) {
  const std::string Name = "it's \"my\" guide; $(touch " + Folder.File("pwned") + ") `id` & | > *.pdf";
  const std::string File = Folder.Put(Name, "%PDF");
  // The extra parameter text is not passed on; only the path reaches the script, and the command
  // substitution in the name never runs.
  EXPECT_EQ(ShellOpen(File, "--ignored", "", 1), 33);
  EXPECT_EQ(Arguments(), TArguments{File});
  EXPECT_FALSE(FileIsPresent(Folder.File("pwned")));
}

TEST_F(ShellTest, NameLikeAnOptionIsPassedAsAPath) {
  EXPECT_EQ(ShellOpen("--help", "", "", 1), 33);
  // The "./" prefix keeps the opener from reading the name as an option.
  EXPECT_EQ(Arguments(), TArguments{"./--help"});
}

TEST_F(ShellTest, ShowFolderInExplorerOpensTheFolder) {
  EXPECT_TRUE(ShowFolderInExplorer(Folder.Path()));
  EXPECT_EQ(Arguments(), TArguments{Folder.Path()});
}

TEST_F(ShellTest, ProgramIsLookedUpOnPath) {
  const char* OldPath = std::getenv("PATH");
  const std::string Saved = OldPath ? OldPath : "";
  ::setenv("PATH", ("/nonexistent::" + Folder.Path()).c_str(), 1);
  // A bare name is searched for on PATH, which was just set to a missing folder, then an empty
  // entry, then the temp folder holding the script.
  SetShellOpenProgram("opener");
  const int Result = ShellOpen("a b.pdf", "", "", 1);
  ::setenv("PATH", Saved.c_str(), 1);
  EXPECT_EQ(Result, 33);
  EXPECT_EQ(Arguments(), TArguments{"a b.pdf"});
}

TEST_F(ShellTest, ProgramThatCannotStartReportsFailure) {
  Folder.Put("not-executable", "#!/bin/sh\n");
  // A missing file, a file without execute permission, a folder and an unknown name on PATH are
  // each treated as a program that cannot start.
  for (const std::string& Program : {Folder.File("no-such-opener"), Folder.File("not-executable"), Folder.Path(),
                                     std::string("harmolo-no-such-opener")}) {
    SetShellOpenProgram(Program);
    EXPECT_EQ(ShellOpen(Folder.Path(), "", "", 1), 2) << Program;
    EXPECT_FALSE(ShowFolderInExplorer(Folder.Path())) << Program;
  }
}

}  // namespace

#endif
