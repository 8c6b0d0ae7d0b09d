// The plug-in's identity and parameter table as text, for --info.
#pragma once
#include <cstdint>
#include <string>

class TTestHost;

std::string PluginInfoText(TTestHost& Host);
// A VST unique ID as its four characters, first character most significant.
std::string UniqueIdText(int32_t Id);
