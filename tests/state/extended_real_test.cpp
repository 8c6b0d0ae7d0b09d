// The 10-byte extended reals of the state stream, converted without long double.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "klStateStream.h"
#include "state/StateBytes.h"

namespace {

// Tests compare bit patterns rather than doubles, so 0.0 and -0.0 differ, and a NaN can equal
// itself and keep its payload.
uint64_t BitsOf(double X) {
  uint64_t B;
  std::memcpy(&B, &X, sizeof B);
  return B;
}

double FromBits(uint64_t B) {
  double X;
  std::memcpy(&X, &B, sizeof X);
  return X;
}

// Lays out a little-endian extended real: bytes 0–7 hold the 64-bit significand with its explicit
// integer bit at bit 63, and bytes 8–9 hold the 15-bit exponent with the sign in the top bit. For
// example, 1.0 is exponent 0x3FFF with significand 0x8000000000000000, giving "00 00 00 00 00 00
// 00 80 FF 3F".
std::array<uint8_t, 10> Extended(bool Negative, unsigned Exponent, uint64_t Significand) {
  std::array<uint8_t, 10> E{};
  for (int I = 0; I < 8; ++I) E[I] = static_cast<uint8_t>(Significand >> (8 * I));
  const unsigned SignAndExponent = Exponent | (Negative ? 0x8000u : 0u);
  E[8] = static_cast<uint8_t>(SignAndExponent);
  E[9] = static_cast<uint8_t>(SignAndExponent >> 8);
  return E;
}

// Exact both ways: these doubles and these ten bytes are one value.
struct TExactRow {
  const char* Name;
  double Value;
  const char* Bytes;
};

// Each row holds a value and its ten bytes. For example, seven is 1.11b × 2^2, so the exponent is
// 0x3FFF + 2 = 0x4001 and the significand is 0xE000…, giving "E0 01 40". Denormal doubles become
// normalised extendeds: the least one, 2^-1074, gets exponent 16383 − 1074 = 0x3BCD.
const TExactRow kExactRows[] = {
    {"zero", 0.0, "00 00 00 00 00 00 00 00 00 00"},
    {"negative zero", -0.0, "00 00 00 00 00 00 00 00 00 80"},
    {"seven", 7.0, "00 00 00 00 00 00 00 E0 01 40"},
    {"minus 36", -36.0, "00 00 00 00 00 00 00 90 04 C0"},
    {"thousand", 1000.0, "00 00 00 00 00 00 00 FA 08 40"},
    {"five hundred", 500.0, "00 00 00 00 00 00 00 FA 07 40"},
    {"one", 1.0, "00 00 00 00 00 00 00 80 FF 3F"},
    {"one tenth", 0.1, "00 D0 CC CC CC CC CC CC FB 3F"},
    {"largest double", DBL_MAX, "00 F8 FF FF FF FF FF FF FE 43"},
    {"least normal double", DBL_MIN, "00 00 00 00 00 00 00 80 01 3C"},
    {"largest denormal double", DBL_MIN - DBL_TRUE_MIN, "00 F0 FF FF FF FF FF FF 00 3C"},
    {"least denormal double", DBL_TRUE_MIN, "00 00 00 00 00 00 00 80 CD 3B"},
    {"negative denormal double", -3 * DBL_TRUE_MIN, "00 00 00 00 00 00 00 C0 CE BB"},
    {"infinity", std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
    {"minus infinity", -std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF FF"},
    {"quiet NaN", FromBits(0x7FF8000000000000ULL), "00 00 00 00 00 00 00 C0 FF 7F"},
    {"NaN with payload", FromBits(0xFFF8000000000001ULL), "00 08 00 00 00 00 00 C0 FF FF"},
};

TEST(ExtendedReal, ExactValuesConvertBothWays) {
  for (const TExactRow& Row : kExactRows) {
    SCOPED_TRACE(Row.Name);
    // The writer is checked by its hex text and the reader by the exact bits of the double it
    // returns.
    EXPECT_EQ(Hex(DoubleToExtended(Row.Value)), Row.Bytes);
    EXPECT_EQ(BitsOf(ExtendedToDouble(Bytes(Row.Bytes).data())), BitsOf(Row.Value));
  }
}

// Extendeds with more precision or range than a double.
struct TRoundingRow {
  const char* Name;
  bool Negative;
  unsigned Exponent;
  uint64_t Significand;
  double Expected;
};

const double kOnePlusUlp = 1.0 + DBL_EPSILON;
const double kInf = std::numeric_limits<double>::infinity();

// A double keeps 53 significand bits, so converting cuts 11, and half a double ulp is 0x400. With
// significand 0x…400 the kept part ends in 0, so the tie stays at 1.0. With 0x…C00 the kept part
// ends in 1, so it rounds up to 1 + 2 ulp. Exponent 0x3BCC is 2^-1075, half the least denormal,
// and ties to zero. The unnormal row has its integer bit clear and is read by its bits as 0.5.
const TRoundingRow kRoundingRows[] = {
    {"tie rounds down to even", false, 0x3FFF, 0x8000000000000400ULL, 1.0},
    {"just below tie", false, 0x3FFF, 0x80000000000003FFULL, 1.0},
    {"just above tie", false, 0x3FFF, 0x8000000000000401ULL, kOnePlusUlp},
    {"tie rounds up to even", false, 0x3FFF, 0x8000000000000C00ULL, kOnePlusUlp + DBL_EPSILON},
    {"carry into the exponent", false, 0x3FFF, 0xFFFFFFFFFFFFFFFFULL, 2.0},
    {"negative rounds by magnitude", true, 0x3FFF, 0x8000000000000401ULL, -kOnePlusUlp},
    {"just below overflow", false, 0x43FE, 0xFFFFFFFFFFFFFBFFULL, DBL_MAX},
    {"rounds up to overflow", false, 0x43FE, 0xFFFFFFFFFFFFFC00ULL, kInf},
    {"above double range", false, 0x43FF, 0x8000000000000000ULL, kInf},
    {"largest extended", true, 0x7FFE, 0xFFFFFFFFFFFFFFFFULL, -kInf},
    {"denormal result", false, 0x3BFF, 0x8000000000000000ULL, std::ldexp(1.0, -1024)},
    {"half the least denormal ties to zero", false, 0x3BCC, 0x8000000000000000ULL, 0.0},
    {"above half the least denormal", false, 0x3BCC, 0xC000000000000000ULL, DBL_TRUE_MIN},
    {"denormal tie to even", false, 0x3BCD, 0xC000000000000000ULL, 2 * DBL_TRUE_MIN},
    {"denormal rounds up to least normal", false, 0x3C00, 0xFFFFFFFFFFFFF800ULL, DBL_MIN},
    {"far below range", false, 0x0001, 0x8000000000000000ULL, 0.0},
    {"far below range keeps sign", true, 0x0001, 0x8000000000000000ULL, -0.0},
    {"extended denormal", false, 0x0000, 0x4000000000000000ULL, 0.0},
    {"unnormal taken by its bits", false, 0x3FFF, 0x4000000000000000ULL, 0.5},
};

// The input is built from sign, exponent and significand, so no row needs a matching pair of
// bytes.
TEST(ExtendedReal, RoundsToNearestEven) {
  for (const TRoundingRow& Row : kRoundingRows) {
    SCOPED_TRACE(Row.Name);
    const auto E = Extended(Row.Negative, Row.Exponent, Row.Significand);
    EXPECT_EQ(BitsOf(ExtendedToDouble(E.data())), BitsOf(Row.Expected));
  }
}

// NaNs come out quiet both ways, as the x87 makes them.
TEST(ExtendedReal, NaNStaysNaN) {
  // The draws include a quiet pattern, a signalling one, one whose integer bit is clear and one
  // with every bit set. Each comes back a NaN with its sign.
  const uint64_t Significands[] = {0xC000000000000000ULL, 0x8000000000000001ULL, 0x0000000000000001ULL,
                                   0xFFFFFFFFFFFFFFFFULL};
  for (uint64_t Significand : Significands) {
    for (bool Negative : {false, true}) {
      const double X = ExtendedToDouble(Extended(Negative, 0x7FFF, Significand).data());
      EXPECT_TRUE(std::isnan(X)) << std::hex << Significand;
      EXPECT_EQ(std::signbit(X), Negative);
      // Bit 51 is the double's quiet bit.
      EXPECT_NE(BitsOf(X) & (1ULL << 51), 0u);
    }
  }
  // A signalling double NaN comes out quiet (significand C0…). Its lowest fraction bit moves up 11
  // places to bit 11, which is the 08 in byte 1.
  EXPECT_EQ(Hex(DoubleToExtended(FromBits(0x7FF0000000000001ULL))), "00 08 00 00 00 00 00 C0 FF 7F");
}

// A deterministic spread of bit patterns; every build draws the same ones.
class TBitSource {
public:
  // A 64-bit linear congruential step followed by an xor-shift and multiply that mixes the high
  // bits into the low ones. The fixed starting state makes every run draw the same sequence.
  uint64_t Next() {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    uint64_t X = FState;
    X ^= X >> 33;
    X *= 0xFF51AFD7ED558CCDULL;
    return X ^ (X >> 33);
  }

private:
  uint64_t FState = 0x853C49E6748FEA9BULL;
};

TEST(ExtendedReal, EveryDoubleSurvivesTheRoundTrip) {
  TBitSource Source;
  for (int I = 0; I < 200000; ++I) {
    uint64_t Bits = Source.Next();
    // Clearing the exponent gives denormals or zeros. Setting it to all ones gives infinities or
    // NaNs. The other draws are arbitrary and mostly normal.
    if (I % 4 == 1) Bits &= 0x800FFFFFFFFFFFFFULL;  // denormals
    if (I % 4 == 2) Bits |= 0x7FF0000000000000ULL;  // infinities and NaNs
    const auto E = DoubleToExtended(FromBits(Bits));
    // A NaN is expected back with its quiet bit set; any other value must come back with identical
    // bits.
    const uint64_t Expected = std::isnan(FromBits(Bits)) ? Bits | (1ULL << 51) : Bits;
    ASSERT_EQ(BitsOf(ExtendedToDouble(E.data())), Expected) << std::hex << Bits;
  }
}

// Every class of single value, through the writer and the reader: states keep their reals as
// singles, so these must come back bit for bit.
const float kSingles[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.1f,
                          -36.0f,
                          7.0f,
                          1000.0f,
                          500.0f,
                          -99.5f,
                          3.14159265f,
                          -0.333333343f,
                          16777215.0f,
                          1e-30f,
                          FLT_MIN,
                          -FLT_MIN,
                          FLT_TRUE_MIN,
                          -FLT_TRUE_MIN,
                          FLT_MIN - FLT_TRUE_MIN,
                          FLT_MAX,
                          -FLT_MAX,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};

TEST(ExtendedReal, SinglesSurviveTheStream) {
  for (float Value : kSingles) {
    std::vector<uint8_t> Out;
    TStateWriter(Out).WriteFloat(Value);
    // Eleven bytes: the vaExtended tag followed by the ten-byte real, even though the value is a
    // float.
    ASSERT_EQ(Out.size(), 11u);
    EXPECT_EQ(Out[0], vaExtended);
    TStateReader Reader(Out.data(), Out.size());
    const float Back = static_cast<float>(Reader.ReadFloat());
    EXPECT_EQ(std::memcmp(&Back, &Value, sizeof Value), 0) << Value;
    // A position equal to the size shows that the reader consumed the whole value and nothing
    // more.
    EXPECT_EQ(Reader.Position(), Out.size());
  }
}

// The x87's own conversions, where long double is the 80-bit format, as an independent check.
TEST(ExtendedReal, AgreesWithTheX87) {
  // A 64-bit significand with a maximum exponent of 16384 identifies the 80-bit format. Any other
  // long double skips the test.
  if constexpr (std::numeric_limits<long double>::digits != 64 || std::numeric_limits<long double>::max_exponent != 16384) {
    GTEST_SKIP() << "long double is not the x87 extended format here";
  } else {
    TBitSource Source;
    for (int I = 0; I < 100000; ++I) {
      uint64_t Bits = Source.Next();
      if (I % 3 == 1) Bits &= 0x800FFFFFFFFFFFFFULL;
      // NaNs are left out of this pass.
      if (std::isnan(FromBits(Bits))) continue;  // the x87 quiets signalling NaNs
      const long double Wide = FromBits(Bits);
      std::array<uint8_t, 10> Expected;
      // Only the first ten bytes are the value; a long double may be padded beyond them.
      std::memcpy(Expected.data(), &Wide, 10);
      ASSERT_EQ(Hex(DoubleToExtended(FromBits(Bits))), Hex(Expected));
    }
    for (int I = 0; I < 100000; ++I) {
      const uint64_t Draw = Source.Next();
      // Exponents mostly near and below the double range; often an exact tie in the cut-off bits.
      const unsigned Exponent = I % 8 == 0 ? static_cast<unsigned>(Draw % 0x7FFF) : 15270 + static_cast<unsigned>(Draw % 2200);
      uint64_t Significand = Source.Next();
      // Low 11 bits of exactly 0x400 make an exact tie in the cut-off bits when the result is
      // normal.
      if (I % 4 == 0) Significand = (Significand & ~0x7FFULL) | 0x400;
      // The integer bit is set exactly when the exponent is nonzero, so no draw is an unnormal.
      Significand = Exponent == 0 ? Significand & ~(1ULL << 63) : Significand | (1ULL << 63);
      const auto E = Extended((Draw >> 63) != 0, Exponent, Significand);
      long double Wide;
      std::memcpy(&Wide, E.data(), 10);
      // The expected value is the x87's own narrowing of the long double to double.
      ASSERT_EQ(BitsOf(ExtendedToDouble(E.data())), BitsOf(static_cast<double>(Wide))) << Hex(E);
    }
  }
}

}  // namespace
