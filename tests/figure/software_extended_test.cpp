#include "figure/software_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/processor.h"

#ifdef GRATINGS_X87
#include "extended_operands.h"
#include "unit_comparison.h"
#include "x87_reference.h"
#endif

namespace gratings {
namespace {

SoftExtended Raw(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {sign_exponent, significand};
}

std::string Hex(const SoftExtended& x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

const SoftExtended kOne = Raw(0x3FFF, 0x8000000000000000);
const SoftExtended kTwo = Raw(0x4000, 0x8000000000000000);
const SoftExtended kThree = Raw(0x4000, 0xC000000000000000);
const SoftExtended kZero = Raw(0x0000, 0), kMinusZero = Raw(0x8000, 0);
const SoftExtended kInfinity = Raw(0x7FFF, 0x8000000000000000);
const SoftExtended kMinDenormal = Raw(0x0000, 1);
const SoftExtended kMaxFinite = Raw(0x7FFE, 0xFFFFFFFFFFFFFFFF);

TEST(SoftExtended, BytesAreTheX87MemoryLayout) {
  const std::array<std::uint8_t, 10> pi = {0x35, 0xC2, 0x68, 0x21, 0xA2,
                                           0xDA, 0x0F, 0xC9, 0x00, 0x40};
  const SoftExtended x = SoftExtended::FromBytes(pi);
  EXPECT_EQ(x.sign_exponent, 0x4000);
  EXPECT_EQ(x.significand, 0xC90FDAA22168C235u);
  EXPECT_EQ(x.Bytes(), pi);
  EXPECT_EQ(Hex(SoftIndefinite()), "FFFF:C000000000000000");
}

// Results worked out by hand (and, on x86, confirmed by the unit in a test below): these hold
// on every processor.
enum class Op { kAdd, kSub, kMul, kDiv, kSqrt };
struct Known {
  const char* what;
  Op op;
  SoftExtended a, b;  // b unused by sqrt
  SoftExtended expected;
  SoftFlags flags;
};

SoftExtended RunSoft(Op op, const SoftExtended& a, const SoftExtended& b, SoftFlags* flags) {
  switch (op) {
    case Op::kAdd: return SoftAdd(a, b, flags);
    case Op::kSub: return SoftSub(a, b, flags);
    case Op::kMul: return SoftMul(a, b, flags);
    case Op::kDiv: return SoftDiv(a, b, flags);
    case Op::kSqrt: break;
  }
  return SoftSqrt(a, flags);
}

std::vector<Known> KnownResults() {
  const SoftExtended one_plus_ulp = Raw(0x3FFF, 0x8000000000000001);
  const SoftExtended half_ulp = Raw(0x3FBF, 0x8000000000000000);  // 2^-64
  const SoftExtended snan = Raw(0x7FFF, 0x8000000000000001);
  const SoftExtended minus_inf = SoftNeg(kInfinity);
  return {
      {"1 / 3", Op::kDiv, kOne, kThree, Raw(0x3FFD, 0xAAAAAAAAAAAAAAAB), 0},
      {"2 / 3", Op::kDiv, kTwo, kThree, Raw(0x3FFE, 0xAAAAAAAAAAAAAAAB), 0},
      {"sqrt 2", Op::kSqrt, kTwo, {}, Raw(0x3FFF, 0xB504F333F9DE6484), 0},
      {"sqrt 3", Op::kSqrt, kThree, {}, Raw(0x3FFF, 0xDDB3D742C265539E), 0},
      {"0 / -0", Op::kDiv, kZero, kMinusZero, SoftIndefinite(), kSoftInvalid},
      {"1 / 0", Op::kDiv, kOne, kZero, kInfinity, kSoftZeroDivide},
      {"1 / -0", Op::kDiv, kOne, kMinusZero, minus_inf, kSoftZeroDivide},
      {"denormal / 0", Op::kDiv, kMinDenormal, kZero, kInfinity, kSoftZeroDivide},
      {"inf / 0", Op::kDiv, kInfinity, kZero, kInfinity, 0},
      {"inf - inf", Op::kSub, kInfinity, kInfinity, SoftIndefinite(), kSoftInvalid},
      {"0 * -inf", Op::kMul, kZero, minus_inf, SoftIndefinite(), kSoftInvalid},
      {"sqrt -1", Op::kSqrt, SoftNeg(kOne), {}, SoftIndefinite(), kSoftInvalid},
      {"sqrt -0", Op::kSqrt, kMinusZero, {}, kMinusZero, 0},
      {"(1 + ulp) - 1", Op::kSub, one_plus_ulp, kOne, Raw(0x3FC0, 0x8000000000000000), 0},
      {"1 - 1", Op::kSub, kOne, kOne, kZero, 0},
      {"-0 + -0", Op::kAdd, kMinusZero, kMinusZero, kMinusZero, 0},
      {"-0 - 0", Op::kSub, kMinusZero, kZero, kMinusZero, 0},
      // 1 + 2^-64 is halfway: to even, 1. (1 + ulp) + 2^-64 is halfway too: up, to 1 + 2 ulp.
      {"1 + half ulp", Op::kAdd, kOne, half_ulp, kOne, 0},
      {"1 + ulp + half ulp", Op::kAdd, one_plus_ulp, half_ulp, Raw(0x3FFF, 0x8000000000000002),
       0},
      {"largest * 2", Op::kMul, kMaxFinite, kTwo, kInfinity, 0},
      {"smallest normal - smallest denormal", Op::kSub, Raw(0x0001, 1ull << 63), kMinDenormal,
       Raw(0x0000, 0x7FFFFFFFFFFFFFFF), 0},
      {"smallest denormal / 2 (halfway, to even: 0)", Op::kDiv, kMinDenormal, kTwo, kZero, 0},
      {"3 smallest denormals / 2 (halfway, to even: 2)", Op::kDiv, Raw(0x0000, 3), kTwo,
       Raw(0x0000, 2), 0},
      {"signalling NaN + 1", Op::kAdd, snan, kOne, Raw(0x7FFF, 0xC000000000000001),
       kSoftInvalid},
      {"unnormal * 1", Op::kMul, Raw(0x3FFF, 1ull << 62), kOne, SoftIndefinite(), kSoftInvalid},
  };
}

// The 32-bit-piece product and quotient (the WebAssembly build's) equal the 128-bit ones, at
// the ends of their ranges and on random operands.
TEST(SoftExtended, PieceArithmeticEqualsThe128BitOperations) {
  using Wide = unsigned __int128;
  const auto halves = [](Wide x) {
    return U128Halves{static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
  };
  std::mt19937_64 rng(20261216);
  std::vector<std::uint64_t> values = {0, 1, 0xFFFFFFFF, 0x100000000, ~std::uint64_t{0},
                                       0x8000000000000000, 0xFFFFFFFF00000000};
  for (int i = 0; i < 20000; ++i) values.push_back(rng() >> (rng() % 64));
  std::vector<std::uint32_t> divisors = {1, 2, 3, 0xFFFFFFFF, 0x80000000, 1640};
  for (int i = 0; i < 200; ++i) divisors.push_back(static_cast<std::uint32_t>(rng() | 1));
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const std::uint64_t a = values[i], b = values[values.size() - 1 - i];
    ASSERT_EQ(ProductInPieces(a, b), halves(Wide{a} * b)) << a << " * " << b;
    const Wide x = (Wide{a} << 64) | b;
    const std::uint32_t d = divisors[i % divisors.size()];
    ASSERT_EQ(QuotientInPieces(halves(x), d), halves(x / d)) << a << ":" << b << " / " << d;
  }
}

// The sine's series for a small y (below 2^64 in 2^-127 units) takes one 64-bit division a
// step; its factor must be the general steps' bit for bit, for the sine and the cosine, at the
// ends of that range, around the divisors (where a step's quotient turns from 0 to 1) and on
// random values; above it both ways are the general one.
TEST(SoftExtended, SineSeriesShortStepsEqualTheGeneralOnes) {
  std::mt19937_64 rng(20261218);
  std::vector<std::uint64_t> small = {0, 1, 2, 5, 6, 7, 11, 12, 13, 1639, 1640, 1641, 1721,
                                      1722, 1723, ~std::uint64_t{0}, 0x8000000000000000};
  for (int i = 0; i < 5000; ++i) small.push_back(rng() >> (rng() % 64));
  for (const int k : {1, 2}) {
    for (const std::uint64_t y : small) {
      const U128Halves wide{0, y};
      ASSERT_EQ(SineSeriesFactor(wide, k, false), SineSeriesFactor(wide, k, true))
          << "y " << y << ", k " << k;
    }
    // Just above the short form's range.
    const U128Halves above{1, 0};
    EXPECT_EQ(SineSeriesFactor(above, k, false), SineSeriesFactor(above, k, true));
  }
  // A nonzero y changes the factor: the comparison above is not between two constants.
  EXPECT_NE(SineSeriesFactor({0, 1u << 20}, 2, false), SineSeriesFactor({0, 0}, 2, false));
}

TEST(SoftExtended, KnownResults) {
  for (const Known& k : KnownResults()) {
    SoftFlags flags = 0;
    EXPECT_EQ(Hex(RunSoft(k.op, k.a, k.b, &flags)), Hex(k.expected)) << k.what;
    EXPECT_EQ(flags, k.flags) << k.what;
  }
}

TEST(SoftExtended, FlagsAccumulateAndAreOptional) {
  SoftFlags flags = 0;
  SoftDiv(kOne, kZero, &flags);
  SoftDiv(kOne, kThree, &flags);  // raises nothing, clears nothing
  EXPECT_EQ(flags, kSoftZeroDivide);
  SoftSqrt(SoftNeg(kTwo), &flags);
  EXPECT_EQ(flags, kSoftZeroDivide | kSoftInvalid);
  EXPECT_EQ(SoftDiv(kZero, kZero), SoftIndefinite());
}

TEST(SoftExtended, IntegerConversions) {
  constexpr SoftFlags kIE = kSoftInvalid;
  struct Case {
    SoftExtended x;
    std::int64_t round;
    SoftFlags round_flags;
    std::int64_t trunc;
    SoftFlags trunc_flags;
  } cases[] = {
      {Raw(0x3FFE, 1ull << 63), 0, 0, 0, 0},                        // 0.5
      {Raw(0xBFFF, 0xC000000000000000), -2, 0, -1, 0},              // -1.5
      {Raw(0x4000, 0xA000000000000000), 2, 0, 2, 0},                // 2.5
      {Raw(0xC03D, 0xFFFFFFFFFFFFFFFB), -INT64_MAX + 1, 0, -INT64_MAX + 2, 0},  // -(2^63 - 5/2)
      // 2^63 - 1/2: to even is 2^63, out of range; truncated, 2^63 - 1.
      {Raw(0x403D, 0xFFFFFFFFFFFFFFFF), INT64_MIN, kIE, INT64_MAX, 0},
      {Raw(0xC03E, 1ull << 63), INT64_MIN, 0, INT64_MIN, 0},        // -2^63
      {Raw(0x403E, 1ull << 63), INT64_MIN, kIE, INT64_MIN, kIE},    // 2^63
      {Raw(0xC03E, 0x8000000000000001), INT64_MIN, kIE, INT64_MIN, kIE},
      {kInfinity, INT64_MIN, kIE, INT64_MIN, kIE},
      {SoftIndefinite(), INT64_MIN, kIE, INT64_MIN, kIE},
      {kMinusZero, 0, 0, 0, 0},
      {kMinDenormal, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SoftFlags fr = 0, ft = 0;
    EXPECT_EQ(SoftRoundToInt64(c.x, &fr), c.round) << Hex(c.x);
    EXPECT_EQ(SoftTruncToInt64(c.x, &ft), c.trunc) << Hex(c.x);
    EXPECT_EQ(fr, c.round_flags) << Hex(c.x);
    EXPECT_EQ(ft, c.trunc_flags) << Hex(c.x);
  }
  EXPECT_EQ(Hex(SoftFromInt32(INT32_MIN)), "C01E:8000000000000000");
  EXPECT_EQ(Hex(SoftFromInt64(INT64_MIN)), "C03E:8000000000000000");
  EXPECT_EQ(Hex(SoftFromInt64(INT64_MAX)), "403D:FFFFFFFFFFFFFFFE");
  EXPECT_EQ(Hex(SoftFromInt32(0)), "0000:0000000000000000");
}

TEST(SoftExtended, Comparisons) {
  const SoftExtended qnan = Raw(0x7FFF, 0xC000000000000000);
  SoftFlags flags = 0;
  EXPECT_TRUE(SoftEqual(kZero, kMinusZero, &flags));
  EXPECT_TRUE(SoftLessEqual(kMinusZero, kZero, &flags));
  EXPECT_FALSE(SoftLess(kMinusZero, kZero, &flags));
  EXPECT_TRUE(SoftLess(Raw(0x0000, 0x7FFFFFFFFFFFFFFF), Raw(0x0001, 1ull << 63), &flags));
  // A pseudo-denormal has the value of the smallest normal with the same significand.
  EXPECT_TRUE(SoftEqual(Raw(0x0000, 1ull << 63), Raw(0x0001, 1ull << 63), &flags));
  EXPECT_TRUE(SoftLess(SoftNeg(kInfinity), SoftNeg(kMaxFinite), &flags));
  EXPECT_EQ(flags, 0);
  EXPECT_FALSE(SoftEqual(qnan, qnan, &flags));
  EXPECT_EQ(flags, 0);  // a quiet NaN is unordered without a fuss in the quiet comparison
  EXPECT_FALSE(SoftLess(qnan, kOne, &flags));
  EXPECT_EQ(flags, kSoftInvalid);
}

TEST(SoftExtended, DoubleConversions) {
  EXPECT_EQ(Hex(SoftFromDouble(1.0)), Hex(kOne));
  EXPECT_EQ(Hex(SoftFromDouble(std::numeric_limits<double>::denorm_min())), "3BCD:8000000000000000");
  EXPECT_EQ(SoftToDouble(SoftDiv(kOne, kThree)), 1.0 / 3.0);
  EXPECT_EQ(SoftToDouble(kMaxFinite), std::numeric_limits<double>::infinity());
  // 1 + 2^-53 is halfway between two doubles: to even, 1.
  EXPECT_EQ(SoftToDouble(Raw(0x3FFF, 0x8000000000000400)), 1.0);
  EXPECT_EQ(SoftToDouble(Raw(0x3FFF, 0x8000000000000C00)), 1.0 + 0x1p-51);
  EXPECT_EQ(SoftToDouble(Raw(0x3BCC, 0x8000000000000001)), std::numeric_limits<double>::denorm_min());
}

// The sine of sin(x * pi / p), p the 68-bit pi of the x87's reduction, against values from an
// exact reduction and a 400-bit series computed apart from this code (and, on x86, the unit).
struct KnownSine {
  SoftExtended x, expected;
  SoftFlags flags;
};
std::vector<KnownSine> KnownSines() {
  const SoftExtended snan = Raw(0x7FFF, 0x8000000000000001);
  return {
      {kZero, kZero, 0},
      {kMinusZero, kMinusZero, 0},
      {kOne, Raw(0x3FFE, 0xD76AA47848677021), 0},
      {Raw(0x3FFE, 1ull << 63), Raw(0x3FFD, 0xF57743A2582F7F44), 0},  // 0.5
      {Raw(0xC000, 0xA000000000000000), Raw(0xBFFE, 0x9935786E7E558405), 0},  // -2.5
      {Raw(0x4005, 0xC800000000000000), Raw(0xBFFE, 0x81A12DBC626DC036), 0},  // 100
      // The extended pi lies 2^-64 above p: sin(2^-64 * pi / p) rounds to 2^-64.
      {Raw(0x4000, 0xC90FDAA22168C235), Raw(0xBFBF, 1ull << 63), 0},
      {kMinDenormal, kMinDenormal, 0},
      {Raw(0x403E, 1ull << 63), Raw(0x403E, 1ull << 63), 0},  // 2^63: out of range, unchanged
      {kMaxFinite, kMaxFinite, 0},
      {kInfinity, SoftIndefinite(), kSoftInvalid},
      {snan, Raw(0x7FFF, 0xC000000000000001), kSoftInvalid},
      {Raw(0x3FFF, 1ull << 62), SoftIndefinite(), kSoftInvalid},  // unnormal
  };
}

// Figure arguments (t * pi * 2 / P for t, P = -188, -49155; -762, 18134; -1848881042,
// -1614208142; -924665640, 182489658) where the unit's sine is one unit in the last place away
// from the correctly rounded sin(x * pi / p) given here.
std::vector<KnownSine> SinesTheUnitMisses() {
  return {
      {Raw(0x3FF9, 0xC4DC72A24B82BAC9), Raw(0x3FF9, 0xC4D798EF7E8B90C6), 0},
      {Raw(0xBFFD, 0x872DFAEC74500825), Raw(0xBFFD, 0x859D53B88F1726D9), 0},
      {Raw(0x4001, 0xE64ACF7D2531E1EA), Raw(0x3FFE, 0xCAA73FE21FB4BA3F), 0},
      {Raw(0xC003, 0xFEB14DE34B4B6F75), Raw(0xBFFD, 0xD1137F142BE2D464), 0},
  };
}

// The neighbours of a value: one unit in the last place up and down, across binades, into and
// out of the denormals, and the ends of the format.
TEST(SoftExtended, NextUpAndDown) {
  constexpr std::uint64_t kTop = 1ull << 63, kAll = ~0ull;
  struct Case {
    SoftExtended x, up, down;
  };
  const Case cases[] = {
      {{0x3FFF, kTop}, {0x3FFF, kTop + 1}, {0x3FFE, kAll}},                   // 1
      {{0xBFFF, kTop}, {0xBFFE, kAll}, {0xBFFF, kTop + 1}},                   // -1
      {{0x3FFE, kAll}, {0x3FFF, kTop}, {0x3FFE, kAll - 1}},                   // just below 1
      {{0x3FFD, 0xC000000000000001}, {0x3FFD, 0xC000000000000002}, {0x3FFD, 0xC000000000000000}},
      {{0, 0}, {0, 1}, {0x8000, 1}},                                          // +0
      {{0x8000, 0}, {0, 1}, {0x8000, 1}},                                     // -0
      {{0, 1}, {0, 2}, {0, 0}},                                               // smallest denormal
      {{0x8000, 1}, {0x8000, 0}, {0x8000, 2}},
      {{0, kTop - 1}, {1, kTop}, {0, kTop - 2}},                              // largest denormal
      {{1, kTop}, {1, kTop + 1}, {0, kTop - 1}},                              // smallest normal
      {{0x7FFE, kAll}, {0x7FFF, kTop}, {0x7FFE, kAll - 1}},                   // largest finite
      {{0x7FFF, kTop}, {0x7FFF, kTop}, {0x7FFF, kTop}},                       // infinity
      {{0x7FFF, 0xC000000000000000}, {0x7FFF, 0xC000000000000000}, {0x7FFF, 0xC000000000000000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(SoftNextUp(c.x)), Hex(c.up)) << Hex(c.x);
    EXPECT_EQ(Hex(SoftNextDown(c.x)), Hex(c.down)) << Hex(c.x);
    if (c.x.biased_exponent() != 0x7FFF) {  // finite: strictly between its neighbours
      EXPECT_TRUE(SoftLess(SoftNextDown(c.x), c.x)) << Hex(c.x);
      EXPECT_TRUE(SoftLess(c.x, SoftNextUp(c.x))) << Hex(c.x);
    }
  }
}

TEST(SoftExtended, KnownSines) {
  auto known = KnownSines();
  for (const KnownSine& k : SinesTheUnitMisses()) known.push_back(k);
  for (const KnownSine& k : known) {
    SoftFlags flags = 0;
    EXPECT_EQ(Hex(SoftSin(k.x, &flags)), Hex(k.expected)) << Hex(k.x);
    EXPECT_EQ(flags, k.flags) << Hex(k.x);
  }
}

// The reduced-argument account: x less its whole multiples of p, then the sine of what is left
// in radians (the cosine of p/2 less it past p/4). Expected values from a 400-bit evaluation of
// that definition. Below p/4 it is the sine of x itself; the two accounts differ in the last
// place at some arguments (the first, third, fifth and sixth of the second group).
TEST(SoftExtended, KnownSinesOfTheReducedArgument) {
  const struct {
    SoftExtended x, expected;
  } cases[] = {
      {kOne, Raw(0x3FFE, 0xD76AA47848677021)},
      {Raw(0x3FFE, 1ull << 63), Raw(0x3FFD, 0xF57743A2582F7F44)},  // 0.5
      {Raw(0xC000, 0xA000000000000000), Raw(0xBFFE, 0x9935786E7E558405)},  // -2.5
      {Raw(0x4005, 0xC800000000000000), Raw(0xBFFE, 0x81A12DBC626DC036)},  // 100
      {Raw(0x4000, 0xC90FDAA22168C235), Raw(0xBFBF, 1ull << 63)},  // the extended pi
      {Raw(0x3FFF, 0xC90FDAA22168C235), Raw(0x3FFF, 1ull << 63)},  // just above pi / 2
      {Raw(0x4027, 0x8000000000000001), Raw(0xBFFD, 0xCFB894EBC4737F3F)},  // 2^40 (1 + 2^-63)
      {Raw(0x403D, 0xFFFFFFFFFFFFFFFF), Raw(0x3FFE, 0xE0AB9300DA6D2684)},  // 2^63 - 1
      {Raw(0x3FF9, 0xC4DC72A24B82BAC9), Raw(0x3FF9, 0xC4D798EF7E8B90C5)},
      {Raw(0xBFFD, 0x872DFAEC74500825), Raw(0xBFFD, 0x859D53B88F1726D9)},
      {Raw(0x4001, 0xE64ACF7D2531E1EA), Raw(0x3FFE, 0xCAA73FE21FB4BA40)},
      {Raw(0xC003, 0xFEB14DE34B4B6F75), Raw(0xBFFD, 0xD1137F142BE2D464)},
      {Raw(0x4003, 0xFF8425D8B51FCC22), Raw(0x3FFD, 0xFFFFFFFFFFFFFFC7)},  // 11 pi / 6
      {Raw(0x4004, 0x8822BC08714998D4), Raw(0x3FFD, 0xFFFFFFFFFFFFFFE1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(SoftSinOfReducedArgument(c.x)), Hex(c.expected)) << Hex(c.x);
    EXPECT_EQ(Hex(SoftSinOfReducedArgument(SoftNeg(c.x))), Hex(SoftNeg(c.expected))) << Hex(c.x);
  }
  // The special operands are SoftSin's.
  for (const KnownSine& k : KnownSines()) {
    const int biased = k.x.biased_exponent();
    if (biased != 0 && biased != 0x7FFF && biased < 0x403E) continue;
    SoftFlags flags = 0;
    EXPECT_EQ(Hex(SoftSinOfReducedArgument(k.x, &flags)), Hex(k.expected)) << Hex(k.x);
    EXPECT_EQ(flags, k.flags) << Hex(k.x);
  }
}

#ifdef GRATINGS_X87
// ---- the same operations on the x87 unit ------------------------------------------------------

using operands::EdgeValues;

x87::Bytes B(const SoftExtended& x) { return x.Bytes(); }

TEST(SoftExtendedVersusX87, TheKnownResultsAreTheUnitsToo) {
  for (const Known& k : KnownResults()) {
    x87::Value unit{};
    switch (k.op) {
      case Op::kAdd: unit = x87::Apply(x87::Binary::kAdd, B(k.a), B(k.b)); break;
      case Op::kSub: unit = x87::Apply(x87::Binary::kSub, B(k.a), B(k.b)); break;
      case Op::kMul: unit = x87::Apply(x87::Binary::kMul, B(k.a), B(k.b)); break;
      case Op::kDiv: unit = x87::Apply(x87::Binary::kDiv, B(k.a), B(k.b)); break;
      case Op::kSqrt: unit = x87::Apply(x87::Unary::kSqrt, B(k.a)); break;
    }
    EXPECT_EQ(Hex(SoftExtended::FromBytes(unit.bytes)), Hex(k.expected)) << k.what;
    EXPECT_EQ(unit.flags, k.flags) << k.what;
  }
}

// Runs every operation on every pair (or value) of a set and counts, and shows, differences.
class Differences {
 public:
  explicit Differences(const char* op) : op_(op) {}
  void Check(const unit_comparison::Difference& difference) {
    ++checked_;
    if (!difference) return;
    if (++count_ <= 20) ADD_FAILURE() << op_ << ": " << *difference;
  }
  ~Differences() {
    EXPECT_EQ(count_, 0) << op_ << ": " << count_ << " of " << checked_ << " differ";
    EXPECT_GT(checked_, 0) << op_;
  }

 private:
  const char* op_;
  long checked_ = 0, count_ = 0;
};

struct BinaryOp {
  const char* name;
  unit_comparison::SoftBinary soft;
  x87::Binary unit;
};
constexpr BinaryOp kBinaryOps[] = {{"add", SoftAdd, x87::Binary::kAdd},
                                   {"sub", SoftSub, x87::Binary::kSub},
                                   {"mul", SoftMul, x87::Binary::kMul},
                                   {"div", SoftDiv, x87::Binary::kDiv}};

void CompareBinary(const BinaryOp& op, const SoftExtended& a, const SoftExtended& b,
                   Differences& diff) {
  diff.Check(unit_comparison::Binary(op.name, op.soft, op.unit, a, b));
}

TEST(SoftExtendedVersusX87, BinaryOperationsOnEveryPairOfEdgeValues) {
  const auto edges = EdgeValues();
  for (const BinaryOp& op : kBinaryOps) {
    Differences diff(op.name);
    for (const SoftExtended& a : edges) {
      for (const SoftExtended& b : edges) CompareBinary(op, a, b, diff);
    }
  }
}

TEST(SoftExtendedVersusX87, BinaryOperationsOnRandomOperands) {
  operands::Generator gen(20240611);
  for (const BinaryOp& op : kBinaryOps) {
    Differences diff(op.name);
    for (int i = 0; i < 20000; ++i) {
      const SoftExtended a = gen.Any();
      CompareBinary(op, a, gen.Partner(a), diff);
    }
    for (int i = 0; i < 2000; ++i) {
      const auto [a, b] = gen.NearHalfwayQuotient();
      CompareBinary(op, a, b, diff);
    }
  }
}

TEST(SoftExtendedVersusX87, UnaryOperations) {
  operands::Generator gen(7);
  auto values = EdgeValues();
  for (int i = 0; i < 20000; ++i) values.push_back(gen.Any());
  for (int i = 0; i < 5000; ++i) values.push_back(gen.NearSquare());
  struct {
    const char* name;
    SoftExtended (*soft)(SoftExtended, SoftFlags*);
    x87::Unary unit;
  } const ops[] = {
      {"sqrt", SoftSqrt, x87::Unary::kSqrt},
      {"neg", [](SoftExtended x, SoftFlags*) { return SoftNeg(x); }, x87::Unary::kNeg},
      {"abs", [](SoftExtended x, SoftFlags*) { return SoftAbs(x); }, x87::Unary::kAbs},
  };
  for (const auto& op : ops) {
    Differences diff(op.name);
    for (const SoftExtended& x : values) {
      diff.Check(unit_comparison::Unary(op.name, op.soft, op.unit, x));
    }
  }
}

TEST(SoftExtendedVersusX87, ToInt64) {
  operands::Generator gen(11);
  auto values = EdgeValues();
  for (int i = 0; i < 20000; ++i) values.push_back(gen.NearInteger());
  for (const bool truncate : {false, true}) {
    Differences diff(truncate ? "trunc" : "round");
    for (const SoftExtended& x : values) diff.Check(unit_comparison::ToInt64(x, truncate));
  }
}

TEST(SoftExtendedVersusX87, FromIntegers) {
  std::vector<std::int64_t> values = {0, 1, -1, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  for (int k = 0; k < 63; ++k) {
    const std::int64_t p = std::int64_t{1} << k;
    for (const std::int64_t v : {p, p - 1, p + 1, -p, -p + 1, -p - 1}) values.push_back(v);
  }
  Differences diff("from integers");
  for (const std::int64_t v : values) diff.Check(unit_comparison::FromInt(v));
}

TEST(SoftExtendedVersusX87, DoubleConversions) {
  operands::Generator gen(13);
  std::vector<std::uint64_t> doubles = {
      0, 1ull << 63, 1, (1ull << 52) - 1, 1ull << 52, 0x7FEFFFFFFFFFFFFF,
      0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0x7FF0000000000001,
      0xFFF4000000000000, 0x3FF0000000000000, 0x3FD5555555555555};
  for (int i = 0; i < 5000; ++i) doubles.push_back(gen.Bits());
  Differences from("from double");
  for (const std::uint64_t bits : doubles) from.Check(unit_comparison::FromDouble(bits));
  auto values = EdgeValues();
  for (int i = 0; i < 20000; ++i) {
    SoftExtended x = gen.Any();
    // Half of them near the double range's ends, where double overflow and denormals begin.
    if (i % 2 == 0 && (x.sign_exponent & 0x7FFF) != 0x7FFF && (x.sign_exponent & 0x7FFF) != 0) {
      const int e = (i % 4 == 0 ? 16383 + 1023 : 16383 - 1022) + gen.Below(120) - 60;
      x.sign_exponent = static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | e);
    }
    values.push_back(x);
  }
  Differences to("to double");
  for (const SoftExtended& x : values) to.Check(unit_comparison::ToDouble(x));
}

void CompareOrder(const SoftExtended& a, const SoftExtended& b, Differences& diff) {
  for (const bool quiet : {false, true}) diff.Check(unit_comparison::Order(a, b, quiet));
}

TEST(SoftExtendedVersusX87, Comparisons) {
  const auto edges = EdgeValues();
  Differences diff("compare");
  for (const SoftExtended& a : edges) {
    for (const SoftExtended& b : edges) CompareOrder(a, b, diff);
  }
  operands::Generator gen(17);
  for (int i = 0; i < 20000; ++i) {
    const SoftExtended a = gen.Any();
    CompareOrder(a, gen.Partner(a), diff);
  }
}
TEST(SoftExtendedVersusX87, KnownSinesAreTheUnitsToo) {
  for (const KnownSine& k : KnownSines()) {
    const x87::Value unit = x87::Apply(x87::Unary::kSin, B(k.x));
    EXPECT_EQ(Hex(SoftExtended::FromBytes(unit.bytes)), Hex(k.expected)) << Hex(k.x);
    EXPECT_EQ(unit.flags, k.flags) << Hex(k.x);
  }
}

// Where the unit's sine is exact by construction (no sine to approximate: zeros, infinities,
// NaNs, refused encodings, |x| >= 2^63, and the table's values below 2^-40, all of which their
// sine rounds back to),
// the two agree bit for bit.
TEST(SoftExtendedVersusX87, SineOfSpecialOperands) {
  Differences diff("sin");
  for (const SoftExtended& x : EdgeValues()) {
    const int biased = x.biased_exponent();
    if (biased != 0 && biased != 0x7FFF && biased - 16383 < 63 && biased > 16383 - 40) continue;
    diff.Check(unit_comparison::Unary("sin", SoftSin, x87::Unary::kSin, x));
  }
}

// On the figure's arguments A = ((t * pi) * 2) / P the unit's last bit is not always either
// account's, but it is never further off than that, and nearly always the same.
class SineOfFigureArguments
    : public ::testing::TestWithParam<SoftExtended (*)(SoftExtended, SoftFlags*)> {};

INSTANTIATE_TEST_SUITE_P(BothAccounts, SineOfFigureArguments,
                         ::testing::Values(&SoftSin, &SoftSinOfReducedArgument));

TEST_P(SineOfFigureArguments, WithinTheLastBitOfTheUnits) {
  const SoftExtended pi = Raw(0x4000, 0xC90FDAA22168C235);
  operands::Generator gen(23);
  int identical = 0, compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::int32_t t = gen.Below(2001) - 1000, period = 1 + gen.Below(i % 2 ? 1000000 : 200);
    const SoftExtended a =
        SoftDiv(SoftMul(SoftMul(SoftFromInt32(t), pi), kTwo), SoftFromInt32(period));
    const SoftExtended soft = GetParam()(a, nullptr);
    const SoftExtended unit = SoftExtended::FromBytes(x87::Apply(x87::Unary::kSin, B(a)).bytes);
    ++compared;
    if (soft == unit) {
      ++identical;
      continue;
    }
    // One unit in the last place apart: same sign and exponent, significands next to each
    // other; or a power of two and the value just below it, 2^-64 times the power apart.
    const SoftExtended gap = SoftAbs(SoftSub(soft, unit));
    const SoftExtended two_to_minus_64 = Raw(0x3FBF, 1ull << 63);
    const bool adjacent =
        (soft.sign_exponent == unit.sign_exponent &&
         (soft.significand - unit.significand == 1 || unit.significand - soft.significand == 1)) ||
        (soft.significand == 1ull << 63 && SoftEqual(gap, SoftMul(SoftAbs(soft), two_to_minus_64))) ||
        (unit.significand == 1ull << 63 && SoftEqual(gap, SoftMul(SoftAbs(unit), two_to_minus_64)));
    EXPECT_TRUE(adjacent) << "t " << t << " P " << period << ": soft " << Hex(soft) << ", x87 "
                          << Hex(unit);
  }
  EXPECT_GT(identical, compared * 95 / 100);
}
#endif  // GRATINGS_X87

}  // namespace
}  // namespace gratings
