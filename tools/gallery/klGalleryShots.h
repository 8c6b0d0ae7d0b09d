// The gallery's pictures and its real window.
#pragma once
#include <string>
#include <vector>

#include "klImage.h"

enum class TGalleryState { Plain, Menu, Box, Controls, ControlsMenu };

// [ui] The gallery in one skin and state, rendered headless: the screen area its windows cover.
TImage RenderGallery(const std::string& Skin, TGalleryState State);
// [ui] All five skins in all states, as PNG files in Folder; returns their paths.
std::vector<std::string> WriteGalleryShots(const std::string& Folder);
// [ui] Opens the gallery in a real window and runs until it is closed; returns the exit code.
int RunGalleryWindow(const std::string& Skin);
