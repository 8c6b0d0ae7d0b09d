// Damaged and hostile atom sequences through the LV2 bundle as a host hands them over (loaded with
// lilv): sequences of MIDI, transport positions and other atoms are built well formed, then sizes
// are made wrong in every way at every place (the sequence's, each event's, each object's and each
// property value's), types swapped and the sequence cut at any byte. Each input sits in a heap
// block of exactly its size and each output buffer is exactly the room it offers, so that in the
// sanitizer build a read or write outside them stops the run. Every block's output must be a
// sequence inside its buffer, in time order, with every event inside the block.
//
// HARMOLO_LV2_FUZZ_BLOCKS and HARMOLO_LV2_FUZZ_SEED choose how many blocks and which run
// (tests/fuzz/lv2-fuzz.sh runs it long).
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "klLv2TestHost.h"

namespace {

constexpr uint32_t kEventsPort = 0, kMidiOutPort = 1;  // the bundle's description lists them so

uint64_t Setting(const char* Name, uint64_t Default) {
  const char* Value = std::getenv(Name);
  return Value && *Value ? std::strtoull(Value, nullptr, 0) : Default;
}

// A byte block of exactly the size asked for, on the heap, so that the sanitizer marks its ends.
class TExactBuffer {
public:
  explicit TExactBuffer(size_t Size) : FBytes(new uint8_t[Size == 0 ? 1 : Size]), FSize(Size) {}
  uint8_t* Data() { return FBytes.get(); }
  size_t Size() const { return FSize; }

private:
  std::unique_ptr<uint8_t[]> FBytes;
  size_t FSize;
};

// A sequence as bytes, with where each size and type field lies, for the mutations.
struct TBuiltSequence {
  std::vector<uint8_t> Bytes;  // from the sequence's atom header on
  std::vector<size_t> Sizes;   // offsets of 32-bit size fields (the sequence's own first)
  std::vector<size_t> Types;   // offsets of 32-bit type fields
  std::vector<size_t> Frames;  // offsets of 64-bit event times
};

class TAtomFuzzer {
public:
  TAtomFuzzer(TLv2TestHost& Host, uint64_t Seed) : FHost(Host), FRandom(Seed) {
    FSequence = Host.Map(LV2_ATOM__Sequence), FMidi = Host.Map(LV2_MIDI__MidiEvent);
    FObject = Host.Map(LV2_ATOM__Object), FBlank = Host.Map(LV2_ATOM__Blank);
    FPosition = Host.Map(LV2_TIME__Position), FSpeed = Host.Map(LV2_TIME__speed), FFrame = Host.Map(LV2_TIME__frame);
    FBpm = Host.Map(LV2_TIME__beatsPerMinute);
    FFloat = Host.Map(LV2_ATOM__Float), FDouble = Host.Map(LV2_ATOM__Double);
    FInt = Host.Map(LV2_ATOM__Int), FLong = Host.Map(LV2_ATOM__Long), FChunk = Host.Map(LV2_ATOM__Chunk);
  }

  // One block: a sequence built, damaged, handed over in a buffer of its claimed size; the output
  // checked against the room it was given.
  void Block() {
    const uint32_t Frames = Pick<uint32_t>({0, 0, 1, 2, 7, 64, 256, 441, 1024});
    TBuiltSequence Built = Build(Frames);
    const int Damages = Below(4);
    for (int d = 0; d < Damages; ++d) Damage(Built);
    // The sequence's size as the host claims it; its buffer holds exactly that (bytes beyond what
    // was built are leftovers of earlier blocks).
    uint32_t Claimed;
    std::memcpy(&Claimed, Built.Bytes.data(), 4);
    if (Claimed > 65536) Claimed = static_cast<uint32_t>(Built.Bytes.size() - sizeof(LV2_Atom));
    TExactBuffer In(sizeof(LV2_Atom) + Claimed);
    for (size_t i = 0; i < In.Size(); ++i) In.Data()[i] = i < Built.Bytes.size() ? Built.Bytes[i] : Byte();
    std::memcpy(In.Data(), &Claimed, 4);

    const uint32_t Room = Pick<uint32_t>({0, 4, 8, 16, 24, 31, 32, 56, 64, 100, 512, 4096, 65536});
    TExactBuffer Out(sizeof(LV2_Atom) + Room);
    auto* OutAtom = reinterpret_cast<LV2_Atom*>(Out.Data());
    OutAtom->size = Room;
    OutAtom->type = 0;
    lilv_instance_connect_port(FHost.Instance(), kEventsPort, In.Data());
    lilv_instance_connect_port(FHost.Instance(), kMidiOutPort, Out.Data());
    lilv_instance_run(FHost.Instance(), Frames);
    CheckOutput(Out, Room, Frames);
  }

private:
  int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRandom); }
  bool Chance(int Percent) { return Below(100) < Percent; }
  uint8_t Byte() { return static_cast<uint8_t>(Below(256)); }
  template <class T>
  T Pick(std::initializer_list<T> Items) { return Items.begin()[Below(static_cast<int>(Items.size()))]; }

  TBuiltSequence Build(uint32_t Frames) {
    TBuiltSequence S;
    Put32(S, 0), Put32(S, FSequence), Put32(S, 0), Put32(S, 0);  // size, type, unit, pad
    S.Sizes.push_back(0), S.Types.push_back(4);
    const int Count = Chance(5) ? 300 + Below(1200) : Below(12);
    int64_t Frame = 0;
    for (int e = 0; e < Count; ++e) {
      if (Frames > 0 && Chance(30)) Frame = std::min<int64_t>(Frame + Below(static_cast<int>(Frames)), Frames - 1);
      const int64_t Time = Chance(95) ? Frame : Pick<int64_t>({-1, Frames, Frames + 1, INT64_MIN, INT64_MAX, 1LL << 40});
      const int Kind = Below(10);
      if (Kind < 6) AddMidi(S, Time);
      else if (Kind < 9) AddPosition(S, Time);
      else AddOther(S, Time);
    }
    const auto Size = static_cast<uint32_t>(S.Bytes.size() - sizeof(LV2_Atom));
    std::memcpy(S.Bytes.data(), &Size, 4);
    return S;
  }

  void Put32(TBuiltSequence& S, uint32_t V) {
    const auto* B = reinterpret_cast<const uint8_t*>(&V);
    S.Bytes.insert(S.Bytes.end(), B, B + 4);
  }
  void Put64(TBuiltSequence& S, uint64_t V) {
    const auto* B = reinterpret_cast<const uint8_t*>(&V);
    S.Bytes.insert(S.Bytes.end(), B, B + 8);
  }
  void Pad(TBuiltSequence& S) {
    while (S.Bytes.size() % 8 != 0) S.Bytes.push_back(0);
  }
  // An event's time and atom header; its size is set when its body is complete.
  size_t BeginEvent(TBuiltSequence& S, int64_t Time, uint32_t Type) {
    S.Frames.push_back(S.Bytes.size());
    Put64(S, static_cast<uint64_t>(Time));
    const size_t SizeAt = S.Bytes.size();
    S.Sizes.push_back(SizeAt), S.Types.push_back(SizeAt + 4);
    Put32(S, 0), Put32(S, Type);
    return SizeAt;
  }
  void EndAtom(TBuiltSequence& S, size_t SizeAt) {
    const auto Size = static_cast<uint32_t>(S.Bytes.size() - SizeAt - sizeof(LV2_Atom));
    std::memcpy(S.Bytes.data() + SizeAt, &Size, 4);
    Pad(S);
  }

  void AddMidi(TBuiltSequence& S, int64_t Time) {
    const size_t At = BeginEvent(S, Time, FMidi);
    const int Size = Chance(90) ? 1 + Below(3) : Pick<int>({0, 4, 8});
    const uint8_t Status = Chance(80) ? static_cast<uint8_t>(Pick<int>({0x80, 0x90, 0x90, 0xB0, 0xC0, 0xD0, 0xE0}) | Below(16))
                                      : Byte();
    S.Bytes.push_back(Status);
    for (int i = 1; i < Size; ++i) S.Bytes.push_back(Chance(70) ? static_cast<uint8_t>(36 + Below(60)) : Byte());
    EndAtom(S, At);
  }

  void AddPosition(TBuiltSequence& S, int64_t Time) {
    const size_t At = BeginEvent(S, Time, Chance(80) ? FObject : FBlank);
    Put32(S, 0);
    S.Types.push_back(S.Bytes.size());
    Put32(S, Chance(90) ? FPosition : FChunk);  // the object's type
    const int Properties = Below(4);
    for (int p = 0; p < Properties; ++p) {
      Put32(S, Pick<uint32_t>({FSpeed, FFrame, FFrame, FBpm}));
      Put32(S, 0);  // context
      const size_t ValueAt = S.Bytes.size();
      S.Sizes.push_back(ValueAt), S.Types.push_back(ValueAt + 4);
      const uint32_t Type = Pick<uint32_t>({FFloat, FDouble, FInt, FLong, FChunk});
      Put32(S, 0), Put32(S, Type);
      const double Value = Chance(70) ? Below(1 << 20) : Pick<double>({0, 1, -1, 1e300, -1e300, std::nan(""),
                                                                         std::numeric_limits<double>::infinity(), 9.3e18});
      if (Type == FFloat) {
        const auto V = static_cast<float>(std::isfinite(Value) && std::fabs(Value) > 3e38 ? 0 : Value);
        const auto* B = reinterpret_cast<const uint8_t*>(&V);
        S.Bytes.insert(S.Bytes.end(), B, B + 4);
      } else if (Type == FDouble) {
        Put64(S, std::bit_cast<uint64_t>(Value));
      } else if (Type == FInt) {
        Put32(S, static_cast<uint32_t>(Chance(80) ? Below(1 << 20) : Pick<int64_t>({INT32_MIN, INT32_MAX, -1})));
      } else if (Type == FLong) {
        Put64(S, static_cast<uint64_t>(Chance(80) ? Below(1 << 20) : Pick<int64_t>({INT64_MIN, INT64_MAX, -1})));
      } else {
        for (int i = Below(20); i > 0; --i) S.Bytes.push_back(Byte());
      }
      EndAtom(S, ValueAt);
    }
    EndAtom(S, At);
  }

  void AddOther(TBuiltSequence& S, int64_t Time) {
    const size_t At = BeginEvent(S, Time, Pick<uint32_t>({FChunk, FFloat, FSequence, 0, 999}));
    for (int i = Below(40); i > 0; --i) S.Bytes.push_back(Byte());
    EndAtom(S, At);
  }

  void Damage(TBuiltSequence& S) {
    switch (Below(5)) {
      case 0: case 1: {  // a size wrong
        const size_t At = S.Sizes[static_cast<size_t>(Below(static_cast<int>(S.Sizes.size())))];
        uint32_t Size;
        std::memcpy(&Size, S.Bytes.data() + At, 4);
        Size = Pick<uint32_t>({0, 1, 3, 4, 7, 8, 15, 16, Size - 1, Size + 1, Size + 4, Size + 8, Size + 16, Size + 100,
                               Size / 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF, static_cast<uint32_t>(FRandom())});
        std::memcpy(S.Bytes.data() + At, &Size, 4);
        break;
      }
      case 2: {  // the sequence cut at any byte, or claiming more than was built
        const auto Built = static_cast<uint32_t>(S.Bytes.size() - sizeof(LV2_Atom));
        const uint32_t Size = Chance(80) ? static_cast<uint32_t>(Below(static_cast<int>(Built) + 1)) : Built + 1 + Below(64);
        std::memcpy(S.Bytes.data(), &Size, 4);
        break;
      }
      case 3: {  // a type swapped
        const size_t At = S.Types[static_cast<size_t>(Below(static_cast<int>(S.Types.size())))];
        const uint32_t Type = Pick<uint32_t>({FMidi, FObject, FBlank, FPosition, FFloat, FDouble, FInt, FLong, FChunk, 0});
        std::memcpy(S.Bytes.data() + At, &Type, 4);
        break;
      }
      default:  // any byte
        if (S.Bytes.size() > sizeof(LV2_Atom)) S.Bytes[sizeof(LV2_Atom) + static_cast<size_t>(Below(static_cast<int>(S.Bytes.size() - sizeof(LV2_Atom))))] = Byte();
        break;
    }
  }

  void CheckOutput(TExactBuffer& Out, uint32_t Room, uint32_t Frames) {
    const auto* Atom = reinterpret_cast<const LV2_Atom*>(Out.Data());
    ASSERT_LE(Atom->size, Room);
    if (Atom->size == 0) return;
    ASSERT_GE(Atom->size, sizeof(LV2_Atom_Sequence_Body));
    ASSERT_EQ(Atom->type, FSequence);
    const uint8_t* Next = Out.Data() + sizeof(LV2_Atom_Sequence);
    const uint8_t* End = Out.Data() + sizeof(LV2_Atom) + Atom->size;
    int64_t Last = 0;
    while (Next < End) {
      ASSERT_GE(static_cast<size_t>(End - Next), sizeof(LV2_Atom_Event));
      const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
      ASSERT_EQ(Event->body.type, FMidi);
      ASSERT_GE(Event->body.size, 1u);
      ASSERT_LE(Event->body.size, 3u);
      ASSERT_GE(Event->time.frames, Last) << "in time order";
      ASSERT_LT(Event->time.frames, static_cast<int64_t>(Frames)) << "inside the block of " << Frames;
      Last = Event->time.frames;
      Next += sizeof(LV2_Atom_Event) + 8;
    }
    ASSERT_EQ(Next, End);
  }

  TLv2TestHost& FHost;
  std::mt19937_64 FRandom;
  uint32_t FSequence, FMidi, FObject, FBlank, FPosition, FSpeed, FFrame, FBpm;
  uint32_t FFloat, FDouble, FInt, FLong, FChunk;
};

// The damages that once made run() read past the host's buffer, each as the very end of a sequence
// in a buffer of exactly its size, after a note that must still be heard.
TEST(Lv2AtomFuzz, EachDamageFoundOnceIsSkipped) {
  TLv2TestHost Host(HarmoloBundlePath());
  const uint32_t Midi = Host.Map(LV2_MIDI__MidiEvent), Object = Host.Map(LV2_ATOM__Object);
  const uint32_t Position = Host.Map(LV2_TIME__Position), Frame = Host.Map(LV2_TIME__frame);
  const uint32_t Long = Host.Map(LV2_ATOM__Long);
  // Words after the sequence's header: the note, then the damaged end.
  const std::vector<uint32_t> Note = {0, 0, 3, Midi, 0x00643C90, 0};  // frame, size and type, bytes padded
  const struct {
    const char* Name;
    std::vector<uint32_t> End;
  } Cases[] = {
      {"a partial event at its end", {9, 0, 3}},
      {"an object shorter than its header", {9, 0, 4, Object, 0}},
      {"a position value shorter than its type", {9, 0, 28, Object, 0, Position, Frame, 0, 4, Long, 7}},
      {"an object running past the sequence's end", {9, 0, 64, Object, 0, Position, Frame, 0}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint32_t> Words = {0, Host.Map(LV2_ATOM__Sequence), 0, 0};
    Words.insert(Words.end(), Note.begin(), Note.end());
    Words.insert(Words.end(), C.End.begin(), C.End.end());
    Words[0] = static_cast<uint32_t>((Words.size() - 2) * 4);
    TExactBuffer In(Words.size() * 4);
    std::memcpy(In.Data(), Words.data(), In.Size());
    TExactBuffer Out(sizeof(LV2_Atom) + 4096);
    reinterpret_cast<LV2_Atom*>(Out.Data())->size = 4096;
    lilv_instance_connect_port(Host.Instance(), kEventsPort, In.Data());
    lilv_instance_connect_port(Host.Instance(), kMidiOutPort, Out.Data());
    lilv_instance_run(Host.Instance(), 64);
    const auto* Seq = reinterpret_cast<const LV2_Atom_Sequence*>(Out.Data());
    int Notes = 0;
    LV2_ATOM_SEQUENCE_FOREACH(Seq, E) {
      const auto* B = reinterpret_cast<const uint8_t*>(E + 1);
      Notes += B[0] == 0x90;
      EXPECT_EQ(E->time.frames, 0);
    }
    EXPECT_EQ(Notes, 3) << "the chord of the note before the damage";
  }
}

TEST(Lv2AtomFuzz, DamagedSequencesStayInsideTheirBuffersAndTheBlock) {
  const uint64_t Seed = Setting("HARMOLO_LV2_FUZZ_SEED", 0x4C56324174306D73ull);
  const uint64_t Blocks = Setting("HARMOLO_LV2_FUZZ_BLOCKS", 6000);
  SCOPED_TRACE(testing::Message() << "HARMOLO_LV2_FUZZ_SEED=" << Seed);
  TLv2TestHost Host(HarmoloBundlePath());
  TAtomFuzzer Fuzzer(Host, Seed);
  for (uint64_t b = 0; b < Blocks; ++b) {
    Fuzzer.Block();
    if (testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "block " << b;
      return;
    }
  }
}

}  // namespace
