// Harmolo's state as a host project holds it: program and bank chunks through the dispatcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "klTestHost.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Checks the state chunks Harmolo hands a host and takes back through the dispatcher. A program
// chunk starts with a four-byte tag and a four-byte length of the rest, and a bank chunk is that
// one program behind a length of its own. Each fixture test makes two hosts: state built up in
// From is read out as a chunk and set into To, or a damaged chunk is offered to To. LengthAt reads
// four bytes at At, so B must hold at least At + 4 bytes.
uint32_t LengthAt(const TBytes& B, std::size_t At) {
  // Lowest byte first: bytes 10 02 00 00 read as 0x0210, that is 528.
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}

class ChunkTest : public ::testing::Test {
protected:
  TTestHost From{HarmoloLibraryPath()};
  TTestHost To{HarmoloLibraryPath()};
  // Values and Indices pair up by position: parameter 0 gets 0.25, parameter 10 gets 0.3, 22 gets
  // 0.75 and 30 gets 1.0.
  const float Values[4] = {0.25f, 0.3f, 0.75f, 1.0f};
  const int Indices[4] = {0, 10, 22, 30};

  void ChangeFrom() {
    for (int i = 0; i < 4; ++i) From.SetParam(Indices[i], Values[i]);
  }
  void ExpectToMatches() {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(To.GetParam(Indices[i]), From.GetParam(Indices[i]), 1e-6) << Indices[i];
  }
};

TEST_F(ChunkTest, BankIsTheOneProgramWithItsLength) {
  ChangeFrom();
  const TBytes Program = From.GetChunk(true);
  const TBytes Bank = From.GetChunk(false);
  ASSERT_GE(Program.size(), 8u);
  EXPECT_EQ(TBytes(Program.begin(), Program.begin() + 4), (TBytes{'m', 'e', 's', 't'}));
  // The length field counts only what follows the first eight bytes, so a 40-byte program chunk
  // carries 32.
  EXPECT_EQ(LengthAt(Program, 4), Program.size() - 8);
  // The bank adds exactly one four-byte frame around the single program.
  ASSERT_EQ(Bank.size(), Program.size() + 4);
  EXPECT_EQ(LengthAt(Bank, 0), Program.size());
  EXPECT_EQ(TBytes(Bank.begin() + 4, Bank.end()), Program);
}

TEST_F(ChunkTest, StateTravelsToAnotherInstance) {
  ChangeFrom();
  for (bool Program : {true, false}) {
    To.SetChunk(From.GetChunk(Program), Program);
    ExpectToMatches();
    // Parameter 0 goes back to 0 after each pass, so the bank pass must restore 0.25 itself and
    // cannot pass on what the program pass left.
    To.SetParam(0, 0.0f);
  }
}

TEST_F(ChunkTest, DamagedBankChangesNothing) {
  ChangeFrom();
  TBytes Bank = From.GetChunk(false);
  // Without its last byte the bank's declared length runs past the data it holds.
  Bank.pop_back();
  const TBytes Before = To.GetChunk(false);
  To.SetChunk(Bank, false);
  EXPECT_EQ(To.GetChunk(false), Before);
}

// A host that restores a state hears once of each parameter the state changes, and of no other.
TEST_F(ChunkTest, RestoringAStateAnnouncesEachChangedParameterOnce) {
  constexpr int kParameters = 31;
  for (bool Program : {true, false}) {
    // With 4 changed the indices are 0, 7, 14 and 21; with 31 every index from 0 to 30 comes up
    // once, since 7 and 31 share no factor. With 0 nothing may be announced at all.
    for (int Changed : {0, 1, 4, kParameters}) {
      TTestHost A{HarmoloLibraryPath()};
      TTestHost B{HarmoloLibraryPath()};
      std::set<int32_t> Expected;
      for (int i = 0; i < Changed; ++i) {
        const int Index = i * 7 % kParameters;  // spread over the rows and Transpose
        A.SetParam(Index, 0.75f);
        Expected.insert(Index);
      }
      // Drops whatever B's own creation reported, so only the restore is counted.
      B.Automations.clear();
      B.SetChunk(A.GetChunk(Program), Program);
      // A multiset keeps repeats, so a parameter announced twice makes the comparison fail.
      std::multiset<int32_t> Announced;
      for (const auto& [Index, Value] : B.Automations) Announced.insert(Index);
      EXPECT_EQ(Announced, std::multiset<int32_t>(Expected.begin(), Expected.end()))
          << (Program ? "program" : "bank") << ", " << Changed << " changed";
      for (int Index : Expected) EXPECT_NEAR(B.GetParam(Index), 0.75f, 1e-5) << Index;
    }
  }
}

}  // namespace
