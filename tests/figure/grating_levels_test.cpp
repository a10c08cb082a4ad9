// The levels of one grating: the exact per-coordinate ones at values that only the last bits
// of the x87 sine decide, and the batched computations against them everywhere.
#include "figure/grating_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/errors.h"

namespace gratings {
namespace {

TEST(GratingLevels, InsetColumns150To157AreDecidedByTheLastBitsOfTheSine) {
  const Grating inset{0, 255, 4};
  const int expected[] = {127, 0, 128, 255, 127, 0, 128, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(LineLevel(150 + i, inset), expected[i]) << 150 + i;
}

// Levels of about 10^8 at ordinary phases (12 t / P not whole): the reference unit's value lies
// exactly on a rounding boundary (39171840.5 and 2 * 61712265), and a sine one unit in the last
// place higher would round the other way. The tables make every build draw the unit's level.
TEST(GratingLevels, OrdinaryPhasesDecidedByTheSinesLastBit) {
  X87Scope scope;
  EXPECT_EQ(LineLevel(436, {0, 206071512, 719}), 39171840);
  EXPECT_EQ(HalfLevel(72, {0, 174627153, 1061}), 61712265);
  std::vector<std::int32_t> line(500), half(500);
  bool uncertain = false;
  LineLevels(0, 499, {0, 206071512, 719}, line.data(), &uncertain);
  HalfLevels(0, 499, {0, 174627153, 1061}, half.data(), &uncertain);
  EXPECT_EQ(line[436], 39171840);
  EXPECT_EQ(half[72], 61712265);
  EXPECT_FALSE(uncertain);  // both within the tables
}

// A level sways with the sine where one unit in the last place of it moves the value across a
// rounding boundary. Between 1/2 and 1 a unit of s is 2^-64, half a unit of s + 1: from an s
// whose s + 1 is an odd multiple of 2^-63, one neighbour of s gives a tie that rounds s + 1 to
// the even multiple next to it. Times an amplitude of 2^29, that unit is 2^-34 of the value.
TEST(GratingLevels, LevelsThatSwayWithTheSinesLastBit) {
  X87Scope scope;
  // s + 1 = 3/2 + 2^-30 + 2^-63: value 3 * 2^28 + 1/2 + 2^-34, which rounds up; the lower
  // neighbour makes it 3 * 2^28 + 1/2, a tie that rounds to the even 3 * 2^28.
  const Extended line_tie = Extended(0.5) + Extended(0x1p-30) + Extended(0x1p-63);
  // s + 1 = 3/2 + 2^-28 - 2^-63: value 3 * 2^28 + 2 - 2^-34, whose half truncates to
  // 3 * 2^27; the upper neighbour makes the value 3 * 2^28 + 2 and the half level one more.
  const Extended half_edge = Extended(0.5) + Extended(0x1p-28) - Extended(0x1p-63);
  const Grating wide{0, 1 << 30, 32};
  struct Case {
    Extended s;
    Grating g;
    bool half;
    bool sways;
  };
  const Case cases[] = {
      {line_tie, wide, false, true},
      {line_tie, wide, true, false},   // v / 2 = 3 * 2^27 + 1/4 + 2^-35: far from an integer
      {half_edge, wide, true, true},
      {half_edge, wide, false, false},  // 3 * 2^28 + 2 either way
      {line_tie, {0, 1 << 20, 32}, false, false},  // 3 * 2^18 + 2^-11 + 2^-44: far from a tie
      {Extended(0.5), {0, 254, 32}, false, false},  // 190.5, a tie, but s + 1 stays 3/2
      {Extended(0.0), {0, 255, 4}, false, false},   // 127.5, a tie, but s + 1 stays 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelSwaysWithSine(c.half, c.s, c.g), c.sways)
        << c.g.low << "-" << c.g.high << (c.half ? " half" : " line");
  }
}

TEST(GratingLevels, BatchedLevelsEqualTheExactOnes) {
  std::mt19937 rng(4242);
  auto between = [&](std::int64_t lo, std::int64_t hi) {
    return std::int32_t(std::uniform_int_distribution<std::int64_t>(lo, hi)(rng));
  };
  std::vector<Grating> gratings = {{0, 255, 4},  {0, 255, 32},   {255, 0, 32}, {0, 253, 32},
                                   {7, 7, 5},    {0, 255, -8},   {1, 254, 2},  {0, 255, 1},
                                   {-3, 300, 6}, {0, 1, 1000000}};
  for (int i = 0; i < 400; ++i) {
    const std::int32_t low = i % 3 == 0 ? between(INT32_MIN, INT32_MAX) : between(-300, 600);
    const std::int32_t high = i % 3 == 0 ? between(INT32_MIN, INT32_MAX) : between(-300, 600);
    std::int32_t period = i % 5 == 0 ? between(INT32_MIN, INT32_MAX) : between(-70, 70);
    if (period == 0) period = 1;
    gratings.push_back({low, high, period});
  }
  X87Scope scope;
  for (const Grating& g : gratings) {
    SCOPED_TRACE(::testing::Message() << g.low << "-" << g.high << "/" << g.period);
    const std::int32_t first = 0, last = 500;
    std::vector<std::int32_t> line(last - first + 1), half(last - first + 1);
    LineLevels(first, last, g, line.data());
    HalfLevels(first, last, g, half.data());
    for (std::int32_t t = first; t <= last; ++t) {
      ASSERT_EQ(line[t - first], LineLevel(t, g)) << "line level at " << t;
      ASSERT_EQ(half[t - first], HalfLevel(t, g)) << "half level at " << t;
    }
  }
}

TEST(GratingLevels, BatchedLevelsRaiseForAPeriodOfZero) {
  X87Scope scope;
  std::int32_t out[3];
  EXPECT_THROW(LineLevels(0, 2, {0, 255, 0}, out), EInvalidOp);
  EXPECT_THROW(HalfLevels(5, 7, {0, 255, 0}, out), EZeroDivide);
}

}  // namespace
}  // namespace gratings
