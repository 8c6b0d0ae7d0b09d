/*
 * Builds the text that --info prints: the plug-in's names, unique ID, version, and one row per
 * parameter with its index, name, integer range and current display text. All strings from the
 * host pass through a CP1252-to-UTF-8 conversion.
 */
#include "klPluginInfo.h"

#include <cstdio>

#include "klTestHost.h"
#include "klText.h"

namespace {

// Host strings are 8-bit text in the plug-in's code page; the terminal wants UTF-8.
std::string Printable(const std::string& Text) { return Cp1252ToUtf8(Text); }

std::string ParameterRow(TTestHost& Host, int i) {
  TVstParameterProperties P{};
  std::string Range = "?";
  // The range shows "?" when the plug-in gives no properties for the parameter.
  if (Host.ParamProperties(i, P)) Range = std::to_string(P.minInteger) + ".." + std::to_string(P.maxInteger);
  char Row[256];
  // snprintf cuts a row that would exceed 255 characters.
  std::snprintf(Row, sizeof Row, "  %2d  %-24s  %-10s  %s\n", i, Printable(Host.ParamName(i)).c_str(), Range.c_str(),
                Printable(Host.ParamDisplay(i)).c_str());
  return Row;
}

}  // namespace

std::string UniqueIdText(int32_t Id) {
  std::string S;
  // Takes bytes from the most significant down. For example, 0x41424344 gives "ABCD", and any byte
  // outside printable ASCII 32..126 becomes '?'.
  for (int Shift = 24; Shift >= 0; Shift -= 8) {
    const char C = static_cast<char>((static_cast<uint32_t>(Id) >> Shift) & 0xFF);
    S += (C >= 32 && C < 127) ? C : '?';
  }
  return S;
}

std::string PluginInfoText(TTestHost& Host) {
  const TVstEffect* E = Host.Effect();
  std::string S;
  S += "Effect name: " + Printable(Host.EffectName()) + "\n";
  S += "Vendor:      " + Printable(Host.VendorString()) + "\n";
  S += "Product:     " + Printable(Host.ProductString()) + "\n";
  S += "Unique ID:   " + UniqueIdText(E->uniqueID) + "\n";
  S += "Version:     " + std::to_string(E->version) + "\n";
  S += "Parameters:  " + std::to_string(E->numParams) + "\n";
  S += "  #   Name                      Range       Value\n";
  for (int i = 0; i < E->numParams; ++i) S += ParameterRow(Host, i);
  return S;
}
