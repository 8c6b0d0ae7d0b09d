// harmolo-lv2-presets LIBRARY BUNDLE PRESET...: offers preset files to LV2 hosts. Each file's
// bytes become the state of one LV2 preset, with the port values the plug-in (the VST 2 library
// at LIBRARY) reads from them; BUNDLE/presets.ttl holds them, and BUNDLE/manifest.ttl (the
// plug-in's manifest, kept as it is) gets one entry each, as hosts find presets there.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "klTestHost.h"

namespace fs = std::filesystem;

namespace {

const char* const kPlugin = "http://kelvane.com/plugins/harmolo";

std::vector<uint8_t> ReadBytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path.string());
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string Base64(const std::vector<uint8_t>& B) {
  static const char* Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Out;
  for (size_t i = 0; i < B.size(); i += 3) {
    const uint32_t N = B[i] << 16 | (i + 1 < B.size() ? B[i + 1] << 8 : 0) | (i + 2 < B.size() ? B[i + 2] : 0);
    Out += Digits[N >> 18 & 63];
    Out += Digits[N >> 12 & 63];
    Out += i + 1 < B.size() ? Digits[N >> 6 & 63] : '=';
    Out += i + 2 < B.size() ? Digits[N & 63] : '=';
  }
  return Out;
}

// The port symbol of a parameter's display name, as the bundle's description has it.
std::string SymbolOf(const std::string& Name) {
  std::string S;
  for (char C : Name) S += C == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

std::string Escaped(const std::string& Text) {
  std::string S;
  for (char C : Text) {
    if (C == '"' || C == '\\') S += '\\';
    S += C;
  }
  return S;
}

std::string PresetUri(const std::string& Name) {
  std::string Id;
  for (char C : Name) Id += std::isalnum(static_cast<unsigned char>(C)) ? C : '-';
  return std::string(kPlugin) + "#preset-" + Id;
}

// Always with a decimal point: Turtle reads "100" as an integer, which hosts need not take for a
// port value (a float).
std::string Number(float V) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f", static_cast<double>(V));
  return Text;
}

std::string PresetText(TTestHost& Host, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  Host.SetChunk(Bytes, true);
  std::ostringstream T;
  T << "<" << PresetUri(Name) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kPlugin << "> ;\n\trdfs:label \""
    << Escaped(Name) << "\" ;\n\tlv2:port ";
  for (int i = 0; i < Host.Effect()->numParams; ++i) {
    TVstParameterProperties P{};
    Host.ParamProperties(i, P);
    // The plug-in's value back in its units; the ports step in whole units.
    const float Value = std::round(P.minInteger + Host.GetParam(i) * static_cast<float>(P.maxInteger - P.minInteger));
    T << (i ? " , " : "") << "[\n\t\tlv2:symbol \"" << SymbolOf(Host.ParamName(i)) << "\" ;\n\t\tpset:value "
      << Number(Value) << "\n\t]";
  }
  T << " ;\n\tstate:state [\n\t\t<" << kPlugin << "#state> \"" << Base64(Bytes) << "\"^^xsd:base64Binary\n\t] .\n\n";
  return T.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: harmolo-lv2-presets LIBRARY BUNDLE [PRESET...]\n");
    return 2;
  }
  try {
    TTestHost Host(argv[1]);
    const fs::path Bundle(argv[2]);
    std::vector<fs::path> Files(argv + 3, argv + argc);
    std::sort(Files.begin(), Files.end());
    std::string Presets =
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";
    std::string Manifest = "\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n\n";
    for (const fs::path& File : Files) {
      const std::string Name = File.stem().string();
      Presets += PresetText(Host, Name, ReadBytes(File));
      Manifest += "<" + PresetUri(Name) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + kPlugin +
                  "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    }
    std::ofstream(Bundle / "presets.ttl", std::ios::binary) << Presets;
    std::ofstream(Bundle / "manifest.ttl", std::ios::binary | std::ios::app) << Manifest;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-lv2-presets: %s\n", E.what());
    return 1;
  }
  return 0;
}
