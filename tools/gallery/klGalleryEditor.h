// The gallery's pictures of the plug-in's editor: the note editor page of a real plug-in instance,
// in every skin, plain and with its main menu open.
#pragma once
#include <string>
#include <vector>

#include "klImage.h"

enum class TEditorShot { Plain, Menu };

// [ui] The editor in one skin, rendered headless: the screen area its windows cover.
// Zoom: device pixels per logical unit, 1.0 to 2.0.
TImage RenderEditor(const std::string& Skin, TEditorShot Shot, double Zoom = 1.0);
// [ui] <skin>-editor.png and <skin>-editor-menu.png for every skin in Folder, and Carbon's at 200 %
// (-200.png); returns their paths.
std::vector<std::string> WriteEditorShots(const std::string& Folder);
