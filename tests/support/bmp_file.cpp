/*
 * Builds the bytes expected of a picture's BMP file: a fixed header, then three bytes a pixel with
 * nothing between rows.
 */
#include "support/bmp_file.h"

namespace gratings {

std::string ExpectedBmpHeader() {
  return std::string(kExpectedBmpHeader.begin(), kExpectedBmpHeader.end());
}

std::string ExpectedBmpFile(const Raster& picture) {
  std::string bytes = ExpectedBmpHeader();
  bytes.reserve(kExpectedBmpHeader.size() + Raster::kByteCount);
  // BMP stores the bottom row first, hence the count down to 0.
  for (int y = Raster::kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < Raster::kWidth; ++x) {
      const Rgb c = picture.Pixel(x, y);
      bytes += static_cast<char>(c.blue);
      bytes += static_cast<char>(c.green);
      bytes += static_cast<char>(c.red);
    }
  }
  return bytes;
}

}  // namespace gratings
