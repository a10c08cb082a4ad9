#include "figure/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace gratings {
namespace {

TEST(Raster, StartsWhiteAndStoresBlueGreenRed) {
  auto raster = std::make_unique<Raster>();
  EXPECT_TRUE(std::all_of(raster->Bytes(), raster->Bytes() + Raster::kByteCount,
                          [](std::uint8_t b) { return b == 0xFF; }));
  raster->SetPixel(2, 1, ColorToRgb(0x123456));  // red 0x56, green 0x34, blue 0x12
  const std::uint8_t* p = raster->Row(1) + 2 * 3;
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
  EXPECT_EQ(raster->Pixel(2, 1), (Rgb{0x56, 0x34, 0x12}));
}

TEST(Raster, GreyLevelsPaintTheWrappedColourValue) {
  EXPECT_EQ(GreyColor(128), 0x808080);
  // -1 * 65793 wraps to 0xFFFEFEFF: the top byte is ignored.
  EXPECT_EQ(ColorToRgb(GreyColor(-1)), (Rgb{0xFF, 0xFE, 0xFE}));
}

}  // namespace
}  // namespace gratings
