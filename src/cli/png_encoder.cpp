/*
 * Copies the raster pixel by pixel into an RGB image and has Qt encode it as PNG into memory, so
 * no file is touched here.
 */
#include "cli/png_encoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <stdexcept>

namespace gratings {

std::vector<std::uint8_t> EncodePng(const Raster& raster) {
  QImage image(Raster::kWidth, Raster::kHeight, QImage::Format_RGB888);
  for (int y = 0; y < Raster::kHeight; ++y) {
    // Qt pads rows to a multiple of four bytes, so each row's start is asked for.
    uchar* line = image.scanLine(y);
    for (int x = 0; x < Raster::kWidth; ++x) {
      const Rgb c = raster.Pixel(x, y);
      line[3 * x] = c.red;
      line[3 * x + 1] = c.green;
      line[3 * x + 2] = c.blue;
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("PNG encoding failed");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace gratings
