// The factory presets as a host loads them: each preset's bytes through the library's chunk call,
// then its values through the host's parameter calls and its selected chord played from a key.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "klChordList.h"
#include "klFactoryPresets.h"
#include "klParameterTable.h"
#include "klTestHost.h"
#include "shared/klTempFolder.h"

namespace {

// A parameter's range in its own units, as the editor's controls show it.
std::pair<float, float> RangeOf(const std::string& Name) {
  if (Name == "Transpose") return {-36, 36};
  if (Name == "Delay Unit" || Name == "Program Change Slots") return {0, 1};
  if (Name == "Strum") return {0, 4};
  if (Name.find("Velocity Scale") != std::string::npos) return {-100, 100};
  if (Name.find("Velocity Random") != std::string::npos) return {0, 200};
  return {0, 1000};
}

// A value of the preset, 0 where the preset leaves it at its default.
float ValueOf(const TFactoryPreset& P, const std::string& Name) {
  for (const auto& [N, V] : P.Parameters)
    if (N == Name) return V;
  return 0;
}
float RowValue(const TFactoryPreset& P, int Row, const std::string& Kind) {  // Row 1..5
  return ValueOf(P, "Note" + std::to_string(Row) + Kind);
}
// A delay of the preset in milliseconds at the test host's 120 beats per minute.
double DelayMs(const TFactoryPreset& P, int Row, const std::string& Kind) {
  const float V = RowValue(P, Row, Kind);
  if (static_cast<int>(ValueOf(P, "Delay Unit")) == duNoteValues) return TNoteValues::Beats(TNoteValues::IndexOf(V)) * 500.0;
  return V;
}

std::vector<int> SelectedOffsets(const TFactoryPreset& P) {
  for (const TFactorySlot& S : P.Slots)
    if (S.Index == P.SelectedSlot) {
      std::string Text = S.Notes;
      if (Text.empty()) {
        TChordList Dictionary;
        for (int i = 0; i < Dictionary.Count(); ++i)
          if (Dictionary.Items(i).Name == S.Name) Text = Dictionary.Items(i).GetNotesText();
      }
      std::vector<int> Offsets;
      size_t From = 0;
      while (From < Text.size()) {
        size_t Comma = Text.find(',', From);
        if (Comma == std::string::npos) Comma = Text.size();
        Offsets.push_back(std::stoi(Text.substr(From, Comma - From)));
        From = Comma + 1;
      }
      return Offsets;
    }
  ADD_FAILURE() << P.Name << ": its selected slot is not one it sets";
  return {};
}

int Scaled(int Velocity, int Scale) {
  double V = Velocity;
  if (Scale < 0) V -= std::round(V * (-Scale / 100.0));
  if (Scale > 0) V += std::round((127 - V) * (Scale / 100.0));
  return std::clamp(static_cast<int>(V), 0, 127);
}

class FactoryPresetFiles : public ::testing::Test {
protected:
  TTempFolder Documents;  // the instances' settings and presets, never the user's
  void SetUp() override { setenv("XDG_DOCUMENTS_DIR", Documents.Bare().c_str(), 1); }
};

TEST_F(FactoryPresetFiles, AreADozenWithNamesOfTheirOwn) {
  std::set<std::string> Names;
  for (const TFactoryPreset& P : FactoryPresets()) Names.insert(P.Name);
  EXPECT_EQ(Names.size(), FactoryPresets().size());
  EXPECT_GE(Names.size(), 10u);
}

TEST_F(FactoryPresetFiles, AreTheSameBytesEveryTime) {
  for (const TFactoryPreset& P : FactoryPresets())
    EXPECT_EQ(FactoryPresetBytes(P, Documents.Bare()), FactoryPresetBytes(P, Documents.Bare())) << P.Name;
}

// Presets and projects saved before the settings that came later load in every earlier version:
// the presets that were there before, and a default instance's state, keep their bytes.
TEST_F(FactoryPresetFiles, EarlierPresetsAndADefaultStateKeepTheirBytes) {
  struct {
    const char* Name;
    size_t Size;
    uint32_t Crc;
  } const Earlier[] = {
      {"Ambient Swarm", 809, 0x3589ac93},  {"Broken Triads", 824, 0xe7d18c2d},  {"Cascade", 781, 0xfd0e170b},
      {"Humanised Pad", 825, 0xc89271be},  {"Jazz Voicings", 900, 0xd3ab76b2},  {"Octave Doubler", 686, 0xc4c7d85c},
      {"Power Chords", 792, 0x92da0a92},   {"Soft Echo", 777, 0xc52014c2},      {"Staccato Stabs", 793, 0xd5d939b4},
      {"Strummed Guitar", 800, 0x6a409a71}, {"Velocity Swell", 798, 0x140e24b1}, {"Wide Stack", 829, 0xb5fdb1a6},
  };
  auto Crc = [](const std::vector<uint8_t>& B) { return uint32_t(crc32(0, B.data(), uInt(B.size()))); };
  for (const auto& E : Earlier) {
    SCOPED_TRACE(E.Name);
    auto It = std::find_if(FactoryPresets().begin(), FactoryPresets().end(),
                           [&](const TFactoryPreset& P) { return P.Name == E.Name; });
    ASSERT_NE(It, FactoryPresets().end());
    const std::vector<uint8_t> Bytes = FactoryPresetBytes(*It, Documents.Bare());
    EXPECT_EQ(Bytes.size(), E.Size);
    EXPECT_EQ(Crc(Bytes), E.Crc);
  }
  TTestHost Host(HarmoloLibraryPath());
  const std::vector<uint8_t> Default = Host.GetChunk(true);
  EXPECT_EQ(Default.size(), 753u);
  EXPECT_EQ(Crc(Default), 0xf80583beu);
}

TEST_F(FactoryPresetFiles, LoadThroughTheHostAndPlayTheirChord) {
  constexpr int kKey = 60, kVelocity = 90, kBlock = 512;
  constexpr double kRate = 44100;
  for (const TFactoryPreset& P : FactoryPresets()) {
    SCOPED_TRACE(P.Name);
    TTestHost Host(HarmoloLibraryPath());
    Host.SetSampleRate(static_cast<float>(kRate));
    Host.SetBlockSize(kBlock);
    Host.Resume();
    Host.SetChunk(FactoryPresetBytes(P, Documents.Bare()), true);

    std::map<std::string, int> Index;
    for (int i = 0; i < Host.Effect()->numParams; ++i) Index[Host.ParamName(i)] = i;
    for (const auto& [Name, Value] : P.Parameters) {
      ASSERT_TRUE(Index.count(Name)) << Name;
      const auto [Min, Max] = RangeOf(Name);
      EXPECT_NEAR(Host.GetParam(Index[Name]), (Value - Min) / (Max - Min), 1e-6) << Name;
    }

    // The key, held for two seconds: every chord note starts within its row's start band.
    Host.Transport.Playing = true;
    Host.ProcessBlock({TTestHost::Midi(0x90, kKey, kVelocity, 0)}, kBlock);
    for (int b = 0; b < 2 * kRate / kBlock; ++b) Host.ProcessBlock({}, kBlock);
    std::map<int, std::pair<double, int>> Started;  // note: ms after the key, velocity
    for (const auto& R : Host.Received)
      if ((R.Status & 0xF0) == 0x90 && R.Data2 > 0)
        Started[R.Data1] = {(R.Block * kBlock + R.DeltaFrames) * 1000.0 / kRate, R.Data2};

    // The offsets in the order they take the rows: the first key of a strum by turns goes up.
    std::vector<int> Offsets = SelectedOffsets(P);
    const int Strum = static_cast<int>(ValueOf(P, "Strum"));
    if (Strum == stUp || Strum == stAlternate) std::stable_sort(Offsets.begin(), Offsets.end());
    if (Strum == stDown) std::stable_sort(Offsets.begin(), Offsets.end(), std::greater<int>());
    const int Transpose = static_cast<int>(std::lround([&] {
      for (const auto& [N, V] : P.Parameters)
        if (N == "Transpose") return V;
      return 0.0f;
    }()));
    ASSERT_EQ(Started.size(), Offsets.size());
    for (size_t i = 0; i < Offsets.size(); ++i) {
      const int Row = static_cast<int>(std::min<size_t>(i + 1, 5));
      const int Note = kKey + Offsets[i] + Transpose;
      ASSERT_TRUE(Started.count(Note)) << "note " << Note;
      const double Start = DelayMs(P, Row, " Start");
      const double Cap = static_cast<int>(ValueOf(P, "Delay Unit")) == duNoteValues ? 2000.0 : 1000.0;
      const double Latest = std::min(Cap, Start + DelayMs(P, Row, " Start Random"));
      EXPECT_GE(Started[Note].first, Start - 1) << "note " << Note;
      EXPECT_LE(Started[Note].first, Latest + 1) << "note " << Note;
      const int Scale = static_cast<int>(RowValue(P, Row, " Velocity Scale"));
      const int Highest = std::min(100, Scale + static_cast<int>(RowValue(P, Row, " Velocity Random")));
      EXPECT_GE(Started[Note].second, Scaled(kVelocity, Scale)) << "note " << Note;
      EXPECT_LE(Started[Note].second, Scaled(kVelocity, Highest)) << "note " << Note;
    }
  }
}


// The archive unpacked as a musician does: the library with Presets/ beside it. The first
// instance, with a fresh documents folder, makes the presets folder and fills it; later ones leave
// the folder as the user keeps it.
TEST_F(FactoryPresetFiles, AreFoundBesideTheLibraryAndPutInPlaceByTheFirstInstance) {
  namespace fs = std::filesystem;
  TTempFolder Unpacked;
  const fs::path Library = PathOf(Unpacked.File(fs::path(HarmoloLibraryPath()).filename().string()));
  fs::copy_file(PathOf(HarmoloLibraryPath()), Library);
  fs::create_directories(PathOf(Unpacked.File("Presets")));
  std::map<std::string, std::vector<uint8_t>> Shipped;
  for (const TFactoryPreset& P : FactoryPresets()) {
    const std::string Name = P.Name + ".kelvanep";
    Shipped[Name] = FactoryPresetBytes(P, Documents.Bare());
    Unpacked.Put("Presets/" + Name, std::string(Shipped[Name].begin(), Shipped[Name].end()));
  }
  const fs::path Folder = PathOf(Documents.File("Kelvane/Harmolo/Presets"));
  ASSERT_FALSE(fs::exists(Folder));

  auto Held = [&] {
    std::map<std::string, std::vector<uint8_t>> Files;
    for (const auto& E : fs::directory_iterator(Folder)) {
      const std::string Bytes = Documents.Contents("Kelvane/Harmolo/Presets/" + TextOf(E.path().filename()));
      Files[TextOf(E.path().filename())] = std::vector<uint8_t>(Bytes.begin(), Bytes.end());
    }
    return Files;
  };
  { TTestHost Host(TextOf(Library)); }
  EXPECT_EQ(Held(), Shipped);
  EXPECT_EQ(Shipped.size(), FactoryPresets().size());

  // The user deletes one and saves over another: a later instance leaves both alone.
  const std::string Deleted = Shipped.begin()->first, Own = Shipped.rbegin()->first;
  fs::remove(Folder / PathOf(Deleted));
  Documents.Put("Kelvane/Harmolo/Presets/" + Own, "mine");
  { TTestHost Host(TextOf(Library)); }
  std::map<std::string, std::vector<uint8_t>> Expected = Shipped;
  Expected.erase(Deleted);
  Expected[Own] = {'m', 'i', 'n', 'e'};
  EXPECT_EQ(Held(), Expected);
}

}  // namespace
