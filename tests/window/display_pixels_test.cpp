// The display conversion: every way gives 0xFFRRGGBB for each blue-green-red triple, for any
// pixel count (whole sixteen-pixel steps and the pixels left after them), and writes nothing
// past the last pixel.
#include "window/display_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "figure/canvas.h"

namespace gratings {
namespace {

std::vector<PixelConversion> SupportedWays() {
  std::vector<PixelConversion> ways;
  for (PixelConversion how : {PixelConversion::kPortable, PixelConversion::kSsse3,
                              PixelConversion::kAvx2, PixelConversion::kAvx512Vbmi}) {
    if (Supported(how)) ways.push_back(how);
  }
  return ways;
}

TEST(DisplayPixels, OnePixelKeepsItsChannelsAndTurnsOpaque) {
  const std::uint8_t bgr[] = {0x01, 0x02, 0x03};  // blue, green, red
  for (PixelConversion how : SupportedWays()) {
    std::uint32_t out = 0;
    BgrToXrgb(bgr, 1, &out, how);
    EXPECT_EQ(out, 0xFF030201u) << "way " << int(how);
  }
}

TEST(DisplayPixels, EveryWayGivesTheSameWordsForAnyCount) {
  std::mt19937 rng(77);
  for (PixelConversion how : SupportedWays()) {
    for (std::size_t count : {0, 1, 4, 15, 16, 17, 21, 22, 23, 31, 32, 33, 34, 35, 47, 48, 65,
                               66, 67, 500, 1003}) {
      SCOPED_TRACE(::testing::Message() << "way " << int(how) << ", " << count << " pixels");
      // Exactly 3 * count bytes, so a read past the end shows under the address sanitizer.
      std::vector<std::uint8_t> bgr(3 * count);
      for (auto& b : bgr) b = std::uint8_t(rng());
      std::vector<std::uint32_t> out(count + 4, 0x12345678u);
      BgrToXrgb(bgr.data(), count, out.data(), how);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t want = 0xFF000000u | std::uint32_t{bgr[3 * i + 2]} << 16 |
                                   std::uint32_t{bgr[3 * i + 1]} << 8 | bgr[3 * i];
        ASSERT_EQ(out[i], want) << "pixel " << i;
      }
      for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], 0x12345678u);
    }
  }
}

TEST(DisplayPixels, TheRasterIsConvertedRowByRowTopFirst) {
  Raster raster;
  TCanvas canvas(raster);
  canvas.Pixels(0, 0) = 0x0000FF;      // red, top left
  canvas.Pixels(499, 0) = 0x00FF00;    // green, end of the top row
  canvas.Pixels(0, 1) = 0xFF0000;      // blue, start of the second row
  canvas.Pixels(499, 499) = 0x102030;  // the last pixel
  std::vector<std::uint32_t> out(kDisplayPixels);
  RasterToXrgb(raster, out.data());
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[499], 0xFF00FF00u);
  EXPECT_EQ(out[500], 0xFF0000FFu);
  EXPECT_EQ(out[1], 0xFFFFFFFFu);  // untouched white
  EXPECT_EQ(out[kDisplayPixels - 1], 0xFF302010u);
}

}  // namespace
}  // namespace gratings
