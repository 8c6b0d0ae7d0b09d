// The gallery's pictures of the plug-in's editor: the note editor page of a real plug-in instance,
// in every skin, plain and with its main menu open.
#pragma once
#include <string>
#include <vector>

#include "klImage.h"

enum class TEditorShot { Plain, Menu };

// [ui] The editor in one skin, rendered headless: the screen area its windows cover.
TImage RenderEditor(const std::string& Skin, TEditorShot Shot);
// [ui] <skin>-editor.png and <skin>-editor-menu.png for every skin in Folder; returns their paths.
std::vector<std::string> WriteEditorShots(const std::string& Folder);
