// The editor as the plug-in's module opens it: the skin, the editor window as a child of the
// host's window, the plug-in's message boxes and dialogs drawn by the toolkit while it is open;
// and a window of our own holding a module's editor, for hosts that have none (Winamp's Config).
#pragma once
#include <atomic>

class IEngine;

// [ui] Registers the editor with the plug-in layer (its size, skins and how it opens). The
// library's entry calls it before it creates a module; calling it again changes nothing.
void RegisterHarmoloEditor();

// [ui] Shows the engine's editor in a top-level window of our own, owned by OwnerWindow (an HWND
// on Windows; ignored elsewhere), and returns when the user closes that window or Stop is set.
// The window's events are handled here meanwhile: the caller may unload the library right after.
void ShowEditorWindow(IEngine& Engine, void* OwnerWindow, const std::atomic<bool>& Stop);
// [ui] Gives that window of our own a new inside size, as a host does on audioMasterSizeWindow;
// false when none is showing.
bool ResizeEditorWindow(int Width, int Height);
