/*
 * Holds the built-in presets as data and turns one of them into saved plug-in state bytes. Each
 * preset has name/value parameters built by Rows and optionally extended by Settings. It also has
 * chord slots, each given by explicit note offsets or by a chord dictionary name, plus the two
 * numbers that pick the octave switch and selected slot. FactoryPresetBytes creates a plug-in with
 * no host and a presenter that turns any message box into an exception. It applies the parameters,
 * publishes the chord setup and selects the slot by sending the key a player would press. It then
 * saves the state and destroys the module on both success and failure.
 */
#include "klFactoryPresets.h"

#include <memory>

#include "klChordList.h"
#include "klChordSwitches.h"
#include "klCommon.h"
#include "klMemoryStreamChunk.h"
#include "klMessageBox.h"
#include "klParameterTable.h"
#include "klRegistry.h"
#include "klPlugin.h"

namespace {

// Each row's values as one line: start, start random, end, end random, velocity scale, velocity random.
struct TRow {
  // The fields are in the order of the six per-row parameter names that Rows emits.
  float Start, StartRandom, End, EndRandom, Scale, ScaleRandom;
};
// Row i becomes six parameters named "Note<i+1><kind>", so row 0's start is "Note1 Start" and its
// end random is "Note1 End Random". Transpose is added only when nonzero.
std::vector<std::pair<std::string, float>> Rows(const std::vector<TRow>& R, float Transpose = 0) {
  static const char* Kinds[] = {" Start", " Start Random", " End", " End Random", " Velocity Scale",
                                " Velocity Random"};
  std::vector<std::pair<std::string, float>> P;
  for (size_t i = 0; i < R.size(); ++i) {
    const float V[] = {R[i].Start, R[i].StartRandom, R[i].End, R[i].EndRandom, R[i].Scale, R[i].ScaleRandom};
    for (int k = 0; k < 6; ++k) P.push_back({"Note" + std::to_string(i + 1) + Kinds[k], V[k]});
  }
  if (Transpose != 0) P.push_back({"Transpose", Transpose});
  return P;
}

// The settings after the rows, where they differ from their defaults.
std::vector<std::pair<std::string, float>> Settings(std::vector<std::pair<std::string, float>> P, TDelayUnit Unit,
                                                    TStrum Strum, bool ProgramSlots = false) {
  // Only values that differ from the defaults are appended, after the rows, so these settings are
  // applied after the note parameters.
  if (Unit != duMilliseconds) P.push_back({"Delay Unit", float(Unit)});
  if (Strum != stOff) P.push_back({"Strum", float(Strum)});
  if (ProgramSlots) P.push_back({"Program Change Slots", 1});
  return P;
}

// Twelve slots of one kind of chord (slot C .. B), each with the same offsets.
std::vector<TFactorySlot> AllSlots(const std::string& Name, const std::string& Notes) {
  std::vector<TFactorySlot> S;
  // Slot indexes 0 to 11, one for each key of the octave.
  for (int i = 0; i < 12; ++i) S.push_back({i, Name, Notes});
  return S;
}

// A presenter that turns any box into a failure: a factory preset must save without a question.
struct TFailingPresenter : IMessagePresenter {
  TMsgResult ShowMessageBox(void*, const std::string& Text, const std::string& Caption, TMsgKind,
                            TMsgButtons) override {
    // Throwing turns any prompt during the build into an error from FactoryPresetBytes instead of
    // a dialog that waits for an answer.
    throw EklError(Caption + ": " + Text);
  }
};

}  // namespace

const std::vector<TFactoryPreset>& FactoryPresets() {
  // Built once on the first call and kept for the process. Slots with an empty note string are
  // looked up by exact name in the chord dictionary, so a misspelt name makes FactoryPresetBytes
  // throw. Slots with notes may have an empty name.
  static const std::vector<TFactoryPreset> List = {
      {"Strummed Guitar",
       Rows({{0, 4, 120, 40, 0, 10}, {15, 4, 110, 40, -5, 10}, {30, 4, 100, 40, -10, 10},
             {45, 4, 90, 40, -15, 10}, {60, 4, 80, 40, -20, 10}}),
       {{0, "", "-12,-5,0,4,7,12"}, {2, "", "-10,-3,2,5,9,14"}, {4, "", "-8,-1,4,7,11,16"},
        {5, "", "-7,0,5,9,12,17"}, {7, "", "-5,2,7,11,14,19"}, {9, "", "-3,4,9,12,16,21"}},
       7, 0},
      {"Humanised Pad",
       Rows({{0, 40, 600, 300, -10, 30}, {10, 60, 650, 300, -15, 30}, {20, 60, 700, 300, -15, 30},
             {30, 80, 750, 250, -20, 30}, {40, 80, 800, 200, -20, 30}}),
       {{0, "Major 9", ""}, {2, "Minor 9", ""}, {4, "Minor 7", ""}, {5, "Major 7", ""}, {7, "Dominant 9", ""},
        {9, "Minor 9", ""}, {11, "Half Diminished 7 (m7b5)", ""}},
       7, 0},
      {"Power Chords", Rows({{0, 0, 20, 0, 10, 0}, {0, 0, 20, 0, 5, 0}, {0, 0, 20, 0, 0, 0}}),
       AllSlots("Power Chord", "0,7,12"), 7, 0},
      {"Jazz Voicings",
       Rows({{0, 0, 150, 0, -10, 0}, {8, 6, 150, 30, -25, 15}, {12, 6, 150, 30, -25, 15},
             {16, 6, 150, 30, -20, 15}, {20, 6, 150, 30, -20, 15}}),
       {{0, "Major 9", ""}, {1, "Dominant 7b9", ""}, {2, "Minor 11", ""}, {3, "Diminished 7", ""},
        {4, "Minor 7", ""}, {5, "Major 13", ""}, {6, "Half Diminished 9", ""}, {7, "Dominant 13", ""},
        {8, "Augmented 7 (7#5)", ""}, {9, "Minor 9", ""}, {10, "Dominant 7#9", ""}, {11, "Dominant 9#11", ""}},
       7, 7},
      {"Cascade",
       Rows({{0, 0, 0, 0, 0, 0}, {125, 0, 0, 0, -10, 0}, {250, 0, 0, 0, -20, 0}, {375, 0, 0, 0, -30, 0},
             {500, 0, 0, 0, -40, 0}}),
       {{0, "Add 9", ""}, {2, "Minor Add 9", ""}, {5, "Major 7", ""}, {7, "Dominant 9", ""}, {9, "Minor 9", ""}},
       7, 0},
      {"Velocity Swell",
       Rows({{0, 0, 200, 0, -60, 0}, {30, 0, 200, 0, -30, 0}, {60, 0, 200, 0, 0, 0}, {90, 0, 200, 0, 30, 0},
             {120, 0, 200, 0, 60, 0}}),
       {{0, "Major 9", ""}, {2, "Minor 9", ""}, {5, "Major 6 Add 9", ""}, {7, "Dominant 9", ""}}, 7, 0},
      {"Octave Doubler", Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, -30, 0}}), AllSlots("Octave", "0,12"), 7, 0},
      {"Wide Stack",
       Rows({{0, 0, 300, 0, 20, 0}, {5, 0, 300, 0, 0, 0}, {5, 0, 300, 0, -10, 0}, {10, 0, 300, 0, -10, 0},
             {10, 0, 300, 0, -20, 0}}),
       {{0, "Wide Major", "-24,-12,-5,0,4,7,12"}, {2, "Wide Minor", "-24,-12,-5,0,3,7,12"},
        {5, "Wide Sus 2", "-24,-12,-5,0,2,7,14"}, {7, "Wide Sus 4", "-24,-12,-5,0,5,7,12"}},
       7, 0},
      {"Soft Echo",
       Rows({{0, 0, 100, 0, 0, 0}, {250, 0, 100, 0, -40, 0}, {500, 0, 100, 0, -60, 0}, {750, 0, 100, 0, -75, 0},
             {1000, 0, 100, 0, -85, 0}}),
       {{0, "Echo", "0,12,24"}, {2, "Echo Fifths", "0,7,12,19,24"}, {4, "Echo Octaves", "0,12,24,36"}}, 7,
       0},
      {"Broken Triads",
       Rows({{0, 0, 400, 0, 0, 0}, {60, 0, 400, 0, -10, 0}, {120, 0, 400, 0, -10, 0}, {180, 0, 400, 0, -20, 0},
             {240, 0, 400, 0, -20, 0}}),
       {{0, "Major Broken", "0,4,7,12,16"}, {2, "Minor Broken", "0,3,7,12,15"}, {4, "Sus 4 Broken", "0,5,7,12,17"},
        {5, "Major 7 Broken", "0,4,7,11,12"}, {7, "Dominant 7 Broken", "0,4,7,10,12"}},
       7, 0},
      {"Staccato Stabs",
       Rows({{0, 0, 0, 0, 40, 0}, {0, 3, 0, 0, 30, 0}, {0, 3, 0, 0, 30, 0}, {0, 3, 0, 0, 20, 0},
             {0, 3, 0, 0, 20, 0}}),
       {{0, "Minor 7", ""}, {2, "Minor 9", ""}, {5, "Dominant 9", ""}, {7, "Minor 11", ""}}, 7, 0},
      {"Ambient Swarm",
       Rows({{0, 300, 1000, 0, -40, 80}, {0, 500, 1000, 0, -50, 80}, {0, 700, 1000, 0, -50, 80},
             {0, 900, 1000, 0, -60, 80}, {0, 1000, 1000, 0, -60, 80}}, -12),
       {{0, "Major 13", ""}, {2, "Minor 13", ""}, {5, "Maj9 Sus 4", ""}, {7, "9 Sus 4", ""}}, 7, 0},
      // Delays in note values: the strum keeps its feel at any tempo. Down on one key, up on the next.
      {"Guitar Strum Up-Down",
       Settings(Rows({{0, 0, 550, 0, 0, 5}, {100, 0, 550, 0, -5, 5}, {250, 0, 550, 0, -10, 5},
                      {350, 0, 550, 0, -15, 5}, {400, 0, 550, 0, -20, 5}}),
                duNoteValues, stAlternate),
       {{0, "", "-12,-5,0,4,7,12"}, {2, "", "-10,-3,2,5,9,14"}, {4, "", "-8,-1,4,7,11,16"},
        {5, "", "-7,0,5,9,12,17"}, {7, "", "-5,2,7,11,14,19"}, {9, "", "-3,4,9,12,16,21"}},
       7, 0},
      {"Slow Strum Down",
       Settings(Rows({{0, 0, 700, 0, 0, 0}, {400, 0, 700, 0, -8, 0}, {550, 0, 700, 0, -16, 0},
                      {650, 0, 700, 0, -24, 0}, {700, 0, 700, 0, -32, 0}}),
                duNoteValues, stDown),
       {{0, "Major 9", ""}, {2, "Minor 9", ""}, {5, "Major 7", ""}, {7, "Dominant 9", ""}, {9, "Minor 7", ""}},
       7, 0},
      // A foot controller's program changes 0..11 pick the slot: a song's chords in order.
      {"Pedal Switched Set",
       Settings(Rows({{0, 0, 80, 0, 0, 0}, {5, 0, 80, 0, -5, 0}, {10, 0, 80, 0, -10, 0}, {15, 0, 80, 0, -10, 0},
                      {20, 0, 80, 0, -15, 0}}),
                duMilliseconds, stUp, true),
       {{0, "Major", ""}, {1, "Minor", ""}, {2, "Minor 7", ""}, {3, "Major 7", ""}, {4, "Dominant 7", ""},
        {5, "Sus 4", ""}, {6, "Sus 2", ""}, {7, "Add 9", ""}, {8, "Minor 9", ""}, {9, "Major 9", ""},
        {10, "Diminished 7", ""}},
       7, 0},
  };
  return List;
}

std::vector<uint8_t> FactoryPresetBytes(const TFactoryPreset& Preset, const std::string& Scratch) {
  // Declared before Plugin, so it outlives the plug-in that holds a pointer to it.
  TFailingPresenter Presenter;
  auto Plugin = std::make_unique<TVSTPlugin>();  // no host: no transport, nothing to receive
  Plugin->SetMessagePresenter(&Presenter);
  // The documents folder is redirected to Scratch, and the registry opener returns none. Both
  // hooks are installed before Prepare and VSTModuleCreate run.
  Plugin->Settings().DocumentsFolderSource = [Scratch] { return Scratch; };
  Plugin->Settings().OpenRegistry = [] { return std::unique_ptr<IRegistry>(); };  // no registry to move from
  Plugin->Prepare();
  Plugin->VSTModuleCreate();
  try {
    // Parameters are set by name in list order, so the entries Settings appends land after the
    // note rows.
    for (const auto& [Name, Value] : Preset.Parameters) Plugin->SetParameterByName(Name, Value);

    TChordList Dictionary;
    TChordSetup Setup = Plugin->ChordSetupCopy();
    for (const TFactorySlot& S : Preset.Slots) {
      // A slot index outside 0..kCount-1 throws instead of indexing past Setup.Slots.
      if (S.Index < 0 || S.Index >= TChordSetup::kCount) throw EklError(Preset.Name + ": no slot " + std::to_string(S.Index));
      TChordSwitch& Slot = Setup.Slots[S.Index];
      Slot.Name = S.Name;
      // A note string takes precedence over the dictionary; the slot keeps the given name either
      // way.
      if (!S.Notes.empty()) {
        Slot.SetNotesText(S.Notes);
        continue;
      }
      bool Found = false;
      // Linear search by exact name; the first match is used.
      for (int i = 0; i < Dictionary.Count() && !Found; ++i)
        if (Dictionary.Items(i).Name == S.Name) {
          Slot.SetNotes(Dictionary.Items(i).Notes);
          Found = true;
        }
      if (!Found) throw EklError(Preset.Name + ": '" + S.Name + "' is not in the chord dictionary");
    }
    Setup.OctaveSwitch = Preset.OctaveSwitch;
    Plugin->PublishChordSetup(Setup);
    // The selected slot as a player chooses it: its key in the octave switch.
    const TEngineMidi Key{0, 0x90, static_cast<uint8_t>(Preset.OctaveSwitch * 12 + Preset.SelectedSlot), 100, 0};
    Plugin->ReceiveMidi(&Key, 1, TEngineTransport{});
    // The selection is read back, so a key the plug-in ignores fails the build instead of saving
    // the wrong slot.
    if (Plugin->ChordSetupCopy().SelectedIndex != Preset.SelectedSlot)
      throw EklError(Preset.Name + ": slot " + std::to_string(Preset.SelectedSlot) + " could not be selected");

    // What Save Preset does once its name is given.
    Plugin->SetPresetName(Preset.Name);
    TMemoryStreamChunk Chunk;
    // A false return from SaveState becomes an error naming the preset.
    if (!Plugin->SaveState(Chunk, nullptr)) throw EklError(Preset.Name + ": the state was not written");
    std::vector<uint8_t> Bytes = Chunk.SaveToBytes();
    // The module is destroyed here on success, and in the catch before rethrowing on failure.
    Plugin->VSTModuleDestroy();
    return Bytes;
  } catch (...) {
    Plugin->VSTModuleDestroy();
    throw;
  }
}
