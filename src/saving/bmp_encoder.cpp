#include "saving/bmp_encoder.h"

namespace gratings {

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Raster& raster) {
  static_assert(Raster::kRowBytes % 4 == 0, "BMP rows would need padding");
  // The header is built in place; the pixel rows are appended, so no byte is written twice.
  std::vector<std::uint8_t> out;
  out.reserve(kBmpFileSize);
  out.resize(kBmpHeaderSize, 0);
  std::uint8_t* h = out.data();

  // File header (BITMAPFILEHEADER).
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(kBmpFileSize));  // bfSize
  Put16(h + 6, 0);                                          // bfReserved1
  Put16(h + 8, 0);                                          // bfReserved2
  Put32(h + 10, static_cast<std::uint32_t>(kBmpHeaderSize));  // bfOffBits

  // Information header (BITMAPINFOHEADER).
  Put32(h + 14, 40);                                        // biSize
  Put32(h + 18, Raster::kWidth);                            // biWidth
  Put32(h + 22, Raster::kHeight);                           // biHeight: positive, bottom-up
  Put16(h + 26, 1);                                         // biPlanes
  Put16(h + 28, 24);                                        // biBitCount
  Put32(h + 30, 0);                                         // biCompression: BI_RGB
  Put32(h + 34, static_cast<std::uint32_t>(Raster::kByteCount));  // biSizeImage
  // biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant stay 0.

  // Pixel array: bottom row first. The raster already holds blue-green-red bytes.
  for (int y = Raster::kHeight - 1; y >= 0; --y) {
    out.insert(out.end(), raster.Row(y), raster.Row(y) + Raster::kRowBytes);
  }
  return out;
}

}  // namespace gratings
