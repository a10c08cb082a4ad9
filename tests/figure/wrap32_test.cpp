/*
 * Checks that sums, differences, products and 64-bit values outside the int32 range wrap modulo
 * 2^32: 46341 * 46341 = 2147488281 becomes -2147479015.
 */
#include "figure/wrap32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gratings {
namespace {

TEST(Wrap32, WrapAroundIsTwosComplement) {
  EXPECT_EQ(Wrap32(std::int64_t{1} << 31), -2147483647 - 1);
  EXPECT_EQ(Wrap32(6442450944), -2147483648LL);
  EXPECT_EQ(WrapMul(46341, 46341), -2147479015);
  EXPECT_EQ(WrapAdd(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(WrapSub(250, -2147483647 - 1), -2147483398);
}

}  // namespace
}  // namespace gratings
