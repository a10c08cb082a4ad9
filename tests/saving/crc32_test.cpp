/*
 * Compares Crc32 with one fixed known result and with zlib's crc32 over the same bytes, so zlib
 * acts as the reference.
 */
#include "saving/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gratings {
namespace {

std::uint32_t ZlibCrc(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32Test, TheCheckValueOfTheStandard) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            0xCBF43926u);
}

TEST(Crc32Test, EqualsZlibsForEveryLengthUpTo300AndALongBuffer) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n <= 300; ++n) {
    // Comparing before appending makes the first pass cover empty input and the last one exactly
    // 300 bytes; the fixed seed repeats the same data on each run.
    EXPECT_EQ(Crc32(bytes), ZlibCrc(bytes)) << "length " << n;
    bytes.push_back(static_cast<std::uint8_t>(random()));
  }
  bytes.resize(1 << 20);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  EXPECT_EQ(Crc32(bytes), ZlibCrc(bytes));
}

}  // namespace
}  // namespace gratings
