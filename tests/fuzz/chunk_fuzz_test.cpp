// Damaged and hostile host chunks through the plug-in library as a host hands them over: valid
// states with extreme values, then mutated (integers, reals, lengths, strings, cuts and copies of
// byte ranges), each loaded by the chunk call and played (two keys, their release, a transport stop).
// In the sanitizer build any undefined behaviour on the way stops the run; every run also checks
// that each note sent on was sent off. The generator is seeded, so a run is repeatable, and the
// kept corpus of interesting chunks is replayed first.
//
// `harmolo_fuzz_tests --write-corpus DIR` writes the built-in interesting chunks into DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "klRandom.h"
#include "klSlotState.h"
#include "klStateStream.h"
#include "klTestHost.h"

namespace {

using TBytes = std::vector<uint8_t>;

constexpr uint64_t kSeed = 0x4B6C46757A7A3135ull;
// About one damaged chunk in a thousand reached the chord arithmetic's overflows; this many
// finds such a class of fault many times over and runs well under a minute with sanitizers.
constexpr int kDamagedChunks = 40000;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr size_t kContainerHeader = 8;  // chunk name, body length

const int32_t kInts[] = {0,     1,      -1,     4,      7,          11,          12,    127,  -127, 128,
                         -128,  255,    -129,   32767,  -32768,     65535,       1000,  -1000, kMax, kMin,
                         kMax - 1, kMin + 1, 2147483600, -2147483600, 0x40000000, -0x40000000};
const double kReals[] = {0,    -0.0,  0.5,  -0.5, 2.5,  -2.5, 1,      -1,     36,    -36,   37,     100,
                         -100, 101,   200,  1000, 1001, -1000, 1e10,  -1e10,  1e30,  -1e30, 1e300, -1e300,
                         kInf, -kInf, kNaN, 3.4e38, 2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0,
                         -2147483648.4, 4.9e-324};
const uint8_t kTags[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0C, 0x12, 0x13, 0x14, 0x15, 0x7F, 0x80, 0xFF};

class TGenerator {
public:
  explicit TGenerator(uint64_t Seed) : FRandom(Seed) {}
  int Below(int N) { return N <= 1 ? 0 : FRandom.UpTo(N - 1); }
  size_t Below(size_t N) { return static_cast<size_t>(Below(static_cast<int>(std::min<size_t>(N, kMax)))); }
  bool Chance(int Percent) { return Below(100) < Percent; }
  template <class T, size_t N>
  T Pick(const T (&Items)[N]) { return Items[Below(static_cast<int>(N))]; }
  int32_t Int() { return Chance(50) ? Pick(kInts) : Below(49) - 24; }
  double Real(double UsualMax) { return Chance(40) ? Pick(kReals) : Below(static_cast<int>(UsualMax) + 1); }

private:
  TklRandom FRandom;
};

// A valid state with a random mix of usual and extreme values.
TBytes ValidChunk(TGenerator& G) {
  TStoredState S;
  const double RowMax[6] = {1000, 1000, 1000, 1000, 100, 200};
  for (auto& Row : S.Rows)
    for (int Kind = 0; Kind < 6; ++Kind) Row[Kind] = G.Chance(60) ? 0 : G.Real(RowMax[Kind]);
  S.OctaveSwitch = G.Chance(70) ? 7 : G.Real(10);
  S.Transpose = G.Chance(60) ? 0 : G.Real(36);
  S.SelectedIndex = G.Chance(50) ? G.Below(12) : G.Int();
  S.StoreSlots = G.Chance(70);
  for (int Slot = G.Below(13); Slot > 0; --Slot) {
    TSlotOffsets Offsets;
    for (int N = G.Below(9); N > 0; --N) Offsets.push_back(G.Int());
    S.Slots.push_back(Offsets);
  }
  const char* Names[] = {"Transpose", "Note1 Start", "Note5 Velocity Scale", "Note3 End Random", "Nonsense"};
  for (int N = G.Below(3); N > 0; --N) S.Bindings.push_back({G.Pick(Names), G.Int()});
  return StateBytes(S);
}

// Positions of bytes equal to one of Tags after the container header: each may be a value's tag.
std::vector<size_t> TagPositions(const TBytes& B, std::initializer_list<uint8_t> Tags) {
  std::vector<size_t> Found;
  for (size_t I = kContainerHeader; I < B.size(); ++I)
    if (std::find(Tags.begin(), Tags.end(), B[I]) != Tags.end()) Found.push_back(I);
  return Found;
}

void PutLE(TBytes& B, size_t At, uint64_t V, int Size) {
  for (int I = 0; I < Size && At + I < B.size(); ++I) B[At + I] = static_cast<uint8_t>(V >> (8 * I));
}

// One damage of one kind, at a random place.
void Mutate(TBytes& B, TGenerator& G) {
  if (B.empty()) B.push_back(0);
  switch (G.Below(11)) {
    case 0: B[G.Below(B.size())] ^= static_cast<uint8_t>(1u << G.Below(8)); break;
    case 1: B[G.Below(B.size())] = G.Pick(kTags); break;
    case 2: PutLE(B, G.Below(B.size()), static_cast<uint32_t>(G.Int()), 4); break;
    case 3: {  // a stored real becomes an extreme one
      const std::vector<size_t> At = TagPositions(B, {vaExtended});
      if (At.empty()) break;
      const std::array<uint8_t, 10> X = DoubleToExtended(G.Pick(kReals));
      const size_t P = At[G.Below(At.size())] + 1;
      for (size_t I = 0; I < X.size() && P + I < B.size(); ++I) B[P + I] = X[I];
      break;
    }
    case 4: {  // a stored integer becomes an extreme 32-bit one
      const std::vector<size_t> At = TagPositions(B, {vaInt8, vaInt16});
      if (At.empty()) break;
      const size_t P = At[G.Below(At.size())];
      const size_t Old = B[P] == vaInt8 ? 1 : 2;
      B.erase(B.begin() + static_cast<std::ptrdiff_t>(P + 1),
              B.begin() + static_cast<std::ptrdiff_t>(std::min(B.size(), P + 1 + Old)));
      B[P] = vaInt32;
      B.insert(B.begin() + static_cast<std::ptrdiff_t>(P + 1), 4, 0);
      PutLE(B, P + 1, static_cast<uint32_t>(G.Int()), 4);
      break;
    }
    case 5: {  // a string's length field
      const std::vector<size_t> At = TagPositions(B, {vaString, vaLString, vaWString, vaUTF8String});
      if (At.empty()) break;
      const size_t P = At[G.Below(At.size())];
      PutLE(B, P + 1, static_cast<uint32_t>(G.Int()), B[P] == vaString ? 1 : 4);
      break;
    }
    case 6: B.resize(G.Below(B.size() + 1)); break;
    case 7: {  // a copy of a range somewhere else: extra rows, slots, offsets or bindings
      const size_t From = G.Below(B.size()), Length = 1 + G.Below(std::min<size_t>(B.size() - From, 64));
      const TBytes Range(B.begin() + static_cast<std::ptrdiff_t>(From),
                         B.begin() + static_cast<std::ptrdiff_t>(From + Length));
      B.insert(B.begin() + static_cast<std::ptrdiff_t>(G.Below(B.size() + 1)), Range.begin(), Range.end());
      break;
    }
    case 8: {
      const size_t From = G.Below(B.size()), Length = 1 + G.Below(std::min<size_t>(B.size() - From, 32));
      B.erase(B.begin() + static_cast<std::ptrdiff_t>(From), B.begin() + static_cast<std::ptrdiff_t>(From + Length));
      break;
    }
    case 9: PutLE(B, 4, G.Chance(50) ? B.size() - kContainerHeader + G.Below(3) - 1 : static_cast<uint32_t>(G.Int()), 4); break;
    default: B.insert(B.begin() + static_cast<std::ptrdiff_t>(G.Below(B.size() + 1)), G.Pick(kTags)); break;
  }
}

// While it lives, the message boxes of failed loads (written to standard error on this system)
// go nowhere; the sanitizers write their reports to the descriptor itself and still show.
class TQuietMessageBoxes {
public:
  TQuietMessageBoxes() : FSaved(stderr) {
    if (FILE* Null = std::fopen("/dev/null", "w")) stderr = Null;
  }
  ~TQuietMessageBoxes() {
    if (stderr != FSaved) std::fclose(stderr);
    stderr = FSaved;
  }
  TQuietMessageBoxes(const TQuietMessageBoxes&) = delete;
  TQuietMessageBoxes& operator=(const TQuietMessageBoxes&) = delete;

private:
  FILE* FSaved;
};

class TFuzzHost {
public:
  TFuzzHost() {
    FHost.SetSampleRate(44100);
    FHost.SetBlockSize(512);
    FHost.Resume();
  }
  // Loads Chunk and plays it; "" when every note sent on was sent off again.
  std::string Play(const TBytes& Chunk, TGenerator& G) {
    FHost.Received.clear();
    FHost.SetChunk(Chunk, G.Chance(80));
    const uint8_t First = static_cast<uint8_t>(G.Below(128)), Second = static_cast<uint8_t>(G.Below(128));
    FHost.Transport.Playing = true;
    Block({TTestHost::Midi(0x90, First, static_cast<uint8_t>(1 + G.Below(127)), G.Below(512))});
    Block({TTestHost::Midi(0x90, Second, static_cast<uint8_t>(1 + G.Below(127)), G.Below(512))});
    // Both keys let go: the second may have been a switch key, so the first still holds its chord.
    Block({TTestHost::Midi(0x80, Second, 0, G.Below(512)), TTestHost::Midi(0x80, First, 0, G.Below(512))});
    Block({});
    FHost.Transport.Playing = false;
    Block({});
    Block({});
    return Hanging();
  }

private:
  void Block(std::vector<TVstMidiEvent> In) { FHost.ProcessBlock(In, 512); }
  std::string Hanging() const {
    std::map<int, bool> Sounding;  // channel * 128 + note -> last event was a note-on
    for (const TTestHost::TReceived& R : FHost.Received) {
      const int Kind = R.Status & 0xF0;
      if (Kind == 0x90 || Kind == 0x80) Sounding[(R.Status & 0x0F) * 128 + R.Data1] = Kind == 0x90 && R.Data2 > 0;
    }
    std::string Out;
    for (const auto& [Key, On] : Sounding)
      if (On) Out += " " + std::to_string(Key / 128) + "/" + std::to_string(Key % 128);
    return Out.empty() ? "" : "notes left sounding:" + Out;
  }

  TTestHost FHost{HarmoloLibraryPath()};
};

TBytes ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(HARMOLO_FUZZ_CORPUS))
    if (Entry.path().extension() == ".chunk") Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// The chunks worth keeping: each of the extreme values on its own, and damage of each kind that
// once needed care.
std::vector<std::pair<std::string, TBytes>> InterestingChunks() {
  std::vector<std::pair<std::string, TBytes>> Out;
  auto Add = [&Out](const std::string& Name, auto Change) {
    TStoredState S;
    S.StoreSlots = false;
    Change(S);
    Out.push_back({Name, StateBytes(S)});
  };
  auto EveryRow = [](TStoredState& S, int Kind, double V) {
    for (auto& Row : S.Rows) Row[Kind] = V;
  };
  Add("offsets-at-both-ends", [](TStoredState& S) { S.StoreSlots = true; S.Slots = {{kMax, kMin, -kMax, 0, 7}}; });
  Add("transpose-1e30", [](TStoredState& S) { S.Transpose = 1e30; S.StoreSlots = true; S.Slots = {{-kMax, kMin, 0}}; });
  Add("transpose-minus-infinity", [](TStoredState& S) { S.Transpose = -kInf; S.StoreSlots = true; S.Slots = {{kMax}}; });
  Add("transpose-nan", [](TStoredState& S) { S.Transpose = kNaN; });
  Add("pass-through-transpose-1e30", [](TStoredState& S) { S.Transpose = 1e30; S.SelectedIndex = 11; });
  Add("velocity-scale-lowest-integer", [&](TStoredState& S) { EveryRow(S, 4, -2147483648.0); });
  Add("velocity-scale-1e30-random-1e30", [&](TStoredState& S) { EveryRow(S, 4, 1e30); EveryRow(S, 5, 1e30); });
  Add("velocity-scale-minus-1e30-random-1e30", [&](TStoredState& S) { EveryRow(S, 4, -1e30); EveryRow(S, 5, 1e30); });
  Add("delays-1e30-random-1e30", [&](TStoredState& S) {
    for (int Kind = 0; Kind < 4; ++Kind) EveryRow(S, Kind, 1e30);
  });
  Add("delays-minus-1e30", [&](TStoredState& S) { EveryRow(S, 0, -1e30); EveryRow(S, 2, -1e30); });
  Add("delays-minus-1e30-random-1e30", [&](TStoredState& S) {
    for (int Kind = 0; Kind < 4; ++Kind) EveryRow(S, Kind, Kind % 2 ? 1e30 : -1e30);
  });
  Add("delays-nan-and-infinity", [&](TStoredState& S) {
    EveryRow(S, 0, kNaN);
    EveryRow(S, 1, kInf);
    EveryRow(S, 2, -kInf);
    EveryRow(S, 3, kNaN);
  });
  Add("octave-and-slot-extremes", [](TStoredState& S) { S.OctaveSwitch = 1e300; S.SelectedIndex = kMin; });
  Add("octave-nan-slot-highest", [](TStoredState& S) { S.OctaveSwitch = kNaN; S.SelectedIndex = kMax; });
  Add("chord-beyond-the-output", [](TStoredState& S) { S.StoreSlots = true; S.Slots = {TSlotOffsets(3000, 0)}; });
  const TBytes Valid = Out.front().second;
  TBytes Cut(Valid.begin(), Valid.begin() + static_cast<std::ptrdiff_t>(Valid.size() / 2));
  Out.push_back({"cut-in-the-middle", Cut});
  TBytes Longer = Valid;
  PutLE(Longer, 4, Valid.size(), 4);
  Out.push_back({"length-beyond-the-chunk", Longer});
  TBytes HugeString = Valid;
  HugeString[kContainerHeader + 5] = vaLString;  // the version text: 0x06 length "1.15"
  PutLE(HugeString, kContainerHeader + 6, 0xFFFFFFFFu, 4);
  Out.push_back({"string-length-4-gigabytes", HugeString});
  return Out;
}

TEST(ChunkFuzzTest, KeptCorpusPlaysCleanly) {
  const std::vector<std::filesystem::path> Files = CorpusFiles();
  ASSERT_GE(Files.size(), 10u) << "corpus missing from " << HARMOLO_FUZZ_CORPUS;
  TQuietMessageBoxes Quiet;
  TFuzzHost Host;
  TGenerator G(kSeed);
  for (const std::filesystem::path& File : Files) EXPECT_EQ(Host.Play(ReadFile(File), G), "") << File.filename();
}

TEST(ChunkFuzzTest, DamagedChunksPlayCleanly) {
  TQuietMessageBoxes Quiet;
  TFuzzHost Host;
  TGenerator G(kSeed);
  std::vector<TBytes> Seeds;
  for (const std::filesystem::path& File : CorpusFiles()) Seeds.push_back(ReadFile(File));
  int Failures = 0;
  for (int Round = 0; Round < kDamagedChunks && Failures < 5; ++Round) {
    TBytes Chunk = G.Chance(50) || Seeds.empty() ? ValidChunk(G) : Seeds[G.Below(Seeds.size())];
    for (int N = G.Below(4); N >= 0; --N) Mutate(Chunk, G);
    const std::string Fault = Host.Play(Chunk, G);
    if (!Fault.empty()) ++Failures;
    EXPECT_EQ(Fault, "") << "damaged chunk " << Round << " of seed " << kSeed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-corpus") {
    for (const auto& [Name, Bytes] : InterestingChunks()) {
      std::ofstream Out(std::filesystem::path(argv[2]) / (Name + ".chunk"), std::ios::binary);
      Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
