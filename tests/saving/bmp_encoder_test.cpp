#include "saving/bmp_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/bmp_file.h"

namespace gratings {
namespace {

TEST(BmpEncoderTest, HeaderBytes) {
  const auto raster = std::make_unique<Raster>();
  const std::vector<std::uint8_t> bmp = EncodeBmp(*raster);
  ASSERT_EQ(bmp.size(), 750054u);
  const std::vector<std::uint8_t> expected(kExpectedBmpHeader.begin(), kExpectedBmpHeader.end());
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 54), expected);
}

// Every pixel of this raster differs from its mirror images in x and in y, and its three
// channels differ, so a flipped row order, a reversed row or swapped channels all show.
Rgb PatternAt(int x, int y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>(x * 7 + y * 13 + (x >> 8) * 3 + (y >> 8) * 5)};
}

TEST(BmpEncoderTest, RowsBottomUpPixelsBlueGreenRed) {
  auto raster = std::make_unique<Raster>();
  for (int y = 0; y < Raster::kHeight; ++y) {
    for (int x = 0; x < Raster::kWidth; ++x) raster->SetPixel(x, y, PatternAt(x, y));
  }
  raster->SetPixel(0, 499, {0x11, 0x22, 0x33});  // bottom-left: the first pixel stored
  raster->SetPixel(499, 0, {0x44, 0x55, 0x66});  // top-right: the last pixel stored

  const std::vector<std::uint8_t> bmp = EncodeBmp(*raster);
  ASSERT_EQ(bmp.size(), 750054u);
  EXPECT_EQ(bmp[54], 0x33);  // blue
  EXPECT_EQ(bmp[55], 0x22);  // green
  EXPECT_EQ(bmp[56], 0x11);  // red
  EXPECT_EQ(bmp[750051], 0x66);
  EXPECT_EQ(bmp[750052], 0x55);
  EXPECT_EQ(bmp[750053], 0x44);

  int mismatches = 0;
  for (int y = 0; y < Raster::kHeight; ++y) {
    for (int x = 0; x < Raster::kWidth; ++x) {
      const std::size_t at = 54 + std::size_t(499 - y) * 1500 + std::size_t(x) * 3;
      const Rgb c = raster->Pixel(x, y);
      if (bmp[at] != c.blue || bmp[at + 1] != c.green || bmp[at + 2] != c.red) {
        if (++mismatches <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace gratings
