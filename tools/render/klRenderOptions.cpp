/*
 * Turns the program's arguments into TRenderOptions through a table of option rows, each naming an
 * option, whether it takes a value, and a function that stores it. ParseRenderOptions walks the
 * arguments once. It sends those that are not options to the input and output slots and looks the
 * rest up in the table. At the end it checks that both files were given unless only help or info
 * was asked for. Every problem is thrown as EUsageError with text meant for the user.
 */
#include "klRenderOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// The plug-in's default slots, by pitch class of their switch key.
const char* const kDefaultSlotNames[12] = {"Major",   "Sus 2",      "Minor",   "Sus 4", "Major 7", "Minor 7",
                                           "Major 6", "Dominant 7", "Major 9", "Add 9", "Minor 9", "No Chord"};

// One row per option; Apply receives an empty Value for options that take none.
struct TOptionRow {
  const char* Name;
  bool TakesValue;
  void (*Apply)(TRenderOptions& O, const std::string& Value);
};

// from_chars accepts a leading minus but no plus sign, spaces or trailing text, so "48k" and "
// 512" are refused; a number too large for int64_t fails in from_chars, others against Min and
// Max.
int64_t ParseWhole(const std::string& Option, const std::string& Text, int64_t Min, int64_t Max) {
  int64_t V = 0;
  const char* End = Text.data() + Text.size();
  const auto R = std::from_chars(Text.data(), End, V);
  if (Text.empty() || R.ec != std::errc() || R.ptr != End || V < Min || V > Max)
    throw EUsageError(Option + " takes a whole number from " + std::to_string(Min) + " to " + std::to_string(Max) +
                      ", not '" + Text + "'");
  return V;
}

// Searched in order by exact name; an option given twice keeps its last value, except --param,
// which collects every value.
const TOptionRow kOptions[] = {
    {"--help", false, [](TRenderOptions& O, const std::string&) { O.Help = true; }},
    {"--info", false, [](TRenderOptions& O, const std::string&) { O.Info = true; }},
    {"--plugin", true, [](TRenderOptions& O, const std::string& V) { O.LibraryPath = V; }},
    {"--rate", true,
     [](TRenderOptions& O, const std::string& V) { O.SampleRate = ParseWhole("--rate", V, 1000, 1000000); }},
    {"--block", true,
     [](TRenderOptions& O, const std::string& V) {
       // The range 1..65536 makes the narrowing to int32_t lossless.
       O.BlockSize = static_cast<int32_t>(ParseWhole("--block", V, 1, 65536));
     }},
    {"--param", true,
     [](TRenderOptions& O, const std::string& V) {
       // Only the presence of '=' is checked here; the text is stored as given, e.g. "Note2
       // Start=10", and applied later in order.
       if (V.find('=') == std::string::npos)
         throw EUsageError("--param takes \"Name=Value\", as in \"Note2 Start=10\", not '" + V + "'");
       O.Params.push_back(V);
     }},
    {"--slot", true, [](TRenderOptions& O, const std::string& V) { O.Slot = ParseSlot(V); }},
    {"--preset", true, [](TRenderOptions& O, const std::string& V) { O.PresetPath = V; }},
    {"--save-state", true, [](TRenderOptions& O, const std::string& V) { O.SaveStatePath = V; }},
    {"--live", false, [](TRenderOptions& O, const std::string&) { O.Live = true; }},
};

const TOptionRow* FindOption(const std::string& Name) {
  for (const TOptionRow& Row : kOptions)
    if (Name == Row.Name) return &Row;
  return nullptr;
}

// Bytes go through unsigned char, since std::tolower on a negative char, such as a UTF-8 byte
// above 0x7F, is undefined.
std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return S;
}

// The first file name is the input, the second the output; a third is an error.
void AddPositional(TRenderOptions& O, const std::string& Arg) {
  if (O.Input.empty())
    O.Input = Arg;
  else if (O.Output.empty())
    O.Output = Arg;
  else
    throw EUsageError("too many file names: '" + Arg + "'");
}

void CheckComplete(const TRenderOptions& O) {
  // --help and --info run without files, so the file checks are skipped for them.
  if (O.Help || O.Info) return;
  if (O.Input.empty()) throw EUsageError("no input file given (try --help)");
  if (O.Output.empty()) throw EUsageError("no output file given (try --help)");
}

}  // namespace

int ParseSlot(const std::string& Text) {
  // Names are tried first, in any case, so "minor" and "MINOR" give 2; only then digits, so "7"
  // gives 7 and "12" is refused.
  for (int i = 0; i < 12; ++i)
    if (Lower(Text) == Lower(kDefaultSlotNames[i])) return i;
  int V = -1;
  const char* End = Text.data() + Text.size();
  const auto R = std::from_chars(Text.data(), End, V);
  if (Text.empty() || R.ec != std::errc() || R.ptr != End || V < 0 || V > 11)
    throw EUsageError("--slot takes a slot number from 0 to 11 or the name of a default slot, not '" + Text + "'");
  return V;
}

TRenderOptions ParseRenderOptions(const std::vector<std::string>& Args) {
  TRenderOptions O;
  bool OnlyFiles = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& Arg = Args[i];
    // A lone "-" is too short to be an option and counts as a file name, as does every argument
    // after "--".
    if (OnlyFiles || Arg.size() < 2 || Arg[0] != '-') {
      AddPositional(O, Arg);
      continue;
    }
    if (Arg == "--") {
      OnlyFiles = true;
      continue;
    }
    // An inline value follows the first '=', so "--param=Note2 Start=10" names --param and keeps
    // "Note2 Start=10" whole.
    const size_t Eq = Arg.find('=');
    const std::string Name = Arg.substr(0, Eq);
    const TOptionRow* Row = FindOption(Name);
    if (!Row) throw EUsageError("unknown option '" + Name + "' (try --help)");
    std::string Value;
    // Without '=', the next argument is taken as the value whatever it looks like, so "--rate
    // --block" hands "--block" to the rate and fails there.
    if (Row->TakesValue) {
      if (Eq != std::string::npos)
        Value = Arg.substr(Eq + 1);
      else if (i + 1 < Args.size())
        Value = Args[++i];
      else
        throw EUsageError(Name + " needs a value");
    } else if (Eq != std::string::npos) {
      throw EUsageError(Name + " takes no value");
    }
    Row->Apply(O, Value);
  }
  CheckComplete(O);
  return O;
}

// The preprocessor builds the edition list of the --plugin line from the editions this build
// supports; with none defined the line ends after its default.
std::string RenderUsage() {
  return "Usage: harmolo-render [options] INPUT.mid OUTPUT.mid\n"
         "       harmolo-render --info [--plugin LIBRARY]\n"
         "Plays a Standard MIDI File through the Harmolo plug-in and writes the MIDI it sends back.\n"
         "\n"
         "  --plugin LIBRARY      the plug-in library (default: the one next to this program)"
#if defined(HARMOLO_RENDER_CLAP) || defined(HARMOLO_RENDER_VST3) || defined(HARMOLO_RENDER_LV2)
         ", or another\n"
         "                        edition of it:"
#if defined(HARMOLO_RENDER_CLAP)
         " Harmolo.clap"
#endif
#if defined(HARMOLO_RENDER_VST3)
         " Harmolo.vst3"
#endif
#if defined(HARMOLO_RENDER_LV2)
         " Harmolo.lv2"
#endif
#endif
         "\n"
         "  --rate HZ             sample rate, a whole number (default 44100)\n"
         "  --block FRAMES        block size (default 512)\n"
         "  --param \"NAME=VALUE\"  set a parameter in its own units, e.g. \"Note2 Start=10\" (repeatable)\n"
         "  --slot N|NAME         select chord slot 0..11 (or a default slot name such as Minor) first\n"
         "  --preset FILE         load a preset file into the plug-in before the parameters are set\n"
         "  --save-state FILE     write the plug-in's state after the render\n"
         "  --live                play with the host's transport stopped, as a musician plays live\n"
         "  --info                show the plug-in's identity and parameters, then exit\n"
         "  --help                show this text\n";
}
