/*
 * Runs the command-line renderer: it parses the options, then either prints the plug-in's info or
 * renders. A render reads the MIDI input and the optional preset, loads the plug-in, and sets it
 * up as a host restoring a project. It then plays the file, suspends the plug-in, and writes the
 * output MIDI file and optional saved state. Every error ends as a one-line message on Err, with
 * exit code 2 for bad usage and 1 for failures.
 */
#include "klRenderApp.h"

#include <exception>
#include <memory>
#include <optional>

#include "klChordSummary.h"
#include "klMidiFile.h"
#include "klParamAssignment.h"
#include "klPluginInfo.h"
#include "klRender.h"
#include "klRenderFiles.h"
#include "klRenderOptions.h"
#include "klTestHost.h"
#if defined(HARMOLO_RENDER_LV2)
#include "klLv2Effect.h"
#endif
#if defined(HARMOLO_RENDER_CLAP)
#include "klClapEffect.h"
#endif
#if defined(HARMOLO_RENDER_VST3)
#include "klVst3Effect.h"
#endif

namespace {

constexpr const char* kProgram = "harmolo-render: ";

// Error text may contain line breaks, and these are flattened so that each message stays on one
// line.
std::string OneLine(std::string S) {
  for (char& C : S)
    if (C == '\n' || C == '\r') C = ' ';
  return S;
}

TMidiFile ReadMidiFile(const std::string& Path) {
  const std::vector<uint8_t> Bytes = ReadFileBytes(Path);
  try {
    return TMidiFile::Parse(Bytes);
  } catch (const EMidiFileError& E) {
    // Parse errors get the file path in front, so the message says which file failed.
    throw EMidiFileError("cannot read '" + Path + "': " + E.what());
  }
}

uint32_t LittleEndian32(const std::vector<uint8_t>& B, size_t At) {
  // Bytes are least significant first. The top byte is cast to uint32_t before shifting so that
  // the shift does not go into a signed int.
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<uint32_t>(B[At + 3]) << 24);
}

// The plug-in ignores short chunks and reports bad ones only in a message box: check the
// container here so that a wrong file is an error, not a silent render with the defaults.
std::vector<uint8_t> ReadPreset(const std::string& Path) {
  std::vector<uint8_t> Bytes = ReadFileBytes(Path);
  // Checks for a 12-byte minimum, the first tag, a length field equal to the bytes after the first
  // 8, and the second tag.
  const bool Container = Bytes.size() >= 12 && std::string(Bytes.begin(), Bytes.begin() + 4) == "mest" &&
                         LittleEndian32(Bytes, 4) == Bytes.size() - 8 &&
                         std::string(Bytes.begin() + 8, Bytes.begin() + 12) == "TPF0";
  if (!Container) throw EFileError("'" + Path + "' is not a Harmolo preset file");
  return Bytes;
}

std::unique_ptr<TTestHost> LoadPlugin(const TRenderOptions& O) {
#if defined(HARMOLO_RENDER_LV2)
  // Bundle formats are tried first when built in, and any other path is loaded as a library
  // directly. An empty path uses the default library.
  if (IsLv2Bundle(O.LibraryPath)) return std::make_unique<TTestHost>(Lv2BundleEntry(O.LibraryPath));
#endif
#if defined(HARMOLO_RENDER_CLAP)
  if (IsClapLibrary(O.LibraryPath)) return std::make_unique<TTestHost>(ClapLibraryEntry(O.LibraryPath));
#endif
#if defined(HARMOLO_RENDER_VST3)
  if (IsVst3Bundle(O.LibraryPath)) return std::make_unique<TTestHost>(Vst3BundleEntry(O.LibraryPath));
#endif
  return std::make_unique<TTestHost>(O.LibraryPath.empty() ? HarmoloLibraryPath() : O.LibraryPath);
}

// As a host restoring a project: rate and block size, resume, the stored state, then parameters.
void SetUpPlugin(TTestHost& Host, const TRenderOptions& O, const std::optional<std::vector<uint8_t>>& Preset) {
  std::vector<TParamAssignment> Params;
  // All assignments are resolved before anything is set, so a bad name or value fails with the
  // plug-in untouched.
  for (const std::string& P : O.Params) Params.push_back(ResolveParamAssignment(Host, P));
  Host.SetSampleRate(static_cast<float>(O.SampleRate));
  Host.SetBlockSize(O.BlockSize);
  Host.Resume();
  // The preset goes in before the parameters, so command-line values override it.
  if (Preset) Host.SetChunk(*Preset, true);
  for (const TParamAssignment& P : Params) Host.SetParam(P.Index, P.Normalised);
}

std::vector<uint8_t> TakeState(TTestHost& Host) {
  std::vector<uint8_t> State = Host.GetChunk(true);
  if (State.empty()) throw EFileError("the plug-in gave no state to save");
  return State;
}

int Render(const TRenderOptions& O, std::ostream& Out) {
  // The input and the preset are read before the plug-in is loaded, so a file error is reported
  // without loading it.
  const TMidiFile Input = ReadMidiFile(O.Input);
  std::optional<std::vector<uint8_t>> Preset;
  if (!O.PresetPath.empty()) Preset = ReadPreset(O.PresetPath);

  std::unique_ptr<TTestHost> Host = LoadPlugin(O);
  SetUpPlugin(*Host, O, Preset);
  TRender Render(*Host, Input, O.SampleRate, O.BlockSize);
  Render.SetLive(O.Live);
  Render.Run(O.Slot);
  // State is taken after Suspend, once the render has finished.
  Host->Suspend();
  const std::vector<uint8_t> Midi = Render.OutputFile().Serialize();
  std::optional<std::vector<uint8_t>> State;
  if (!O.SaveStatePath.empty()) State = TakeState(*Host);

  // Nothing is written until the render and state capture have succeeded. The MIDI file is written
  // first.
  WriteFileAtomically(O.Output, Midi);
  if (State) WriteFileAtomically(O.SaveStatePath, *State);
  Out << TChordSummary(Render.In(), Render.Out()).Text();
  return 0;
}

int ShowInfo(const TRenderOptions& O, std::ostream& Out) {
  std::unique_ptr<TTestHost> Host = LoadPlugin(O);
  Out << PluginInfoText(*Host);
  return 0;
}

}  // namespace

int RunHarmoloRender(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  TRenderOptions O;
  try {
    O = ParseRenderOptions(Args);
  } catch (const EUsageError& E) {
    Err << kProgram << OneLine(E.what()) << "\n";
    return 2;
  }
  if (O.Help) {
    Out << RenderUsage();
    return 0;
  }
  try {
    // Info and render share the same error handling below.
    return O.Info ? ShowInfo(O, Out) : Render(O, Out);
  } catch (const std::exception& E) {
    Err << kProgram << OneLine(E.what()) << "\n";
    return 1;
  } catch (...) {
    Err << kProgram << "the render failed for an unknown reason\n";
    return 1;
  }
}
