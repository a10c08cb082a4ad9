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
