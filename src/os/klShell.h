// Handing documents and folders to the desktop.
#pragma once
#include <string>

// [ui] Opens File with the program the desktop associates with it. Result: above 32 when it was
// started. Linux: starts the opener program with File as its single argument (no shell, so no
// character in a file name can change what runs); Parameters, Folder and ShowMode are unused.
int ShellOpen(const std::string& File, const std::string& Parameters, const std::string& Folder, int ShowMode);

// [ui] Shows Folder in the file manager ("explorer.exe /e,"<folder>"" on Windows).
bool ShowFolderInExplorer(const std::string& Folder);

// [ui] The opener program for builds without a shell "open" (default "xdg-open"); looked up
// on PATH. Has no effect on Windows.
void SetShellOpenProgram(const std::string& Program);

// [ui] Waits until every program started by ShellOpen has ended (tests; idle shutdown).
void WaitForShellChildren();
