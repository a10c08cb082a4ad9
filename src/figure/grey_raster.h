// GreyRaster: the 500 x 500 picture at one byte a pixel, for callers that want a grey figure's
// levels and not its colours. Rows run top (y = 0) to bottom, pixels left to right, with no
// padding. Each byte is the blue byte of the colour the pixel has in a Raster (raster.h): for a
// figure whose levels all lie in 0 to 255, every pixel grey, that is its grey level. A new grey
// raster is all white (255).
#ifndef GRATINGS_FIGURE_GREY_RASTER_H_
#define GRATINGS_FIGURE_GREY_RASTER_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "figure/raster.h"

namespace gratings {

class GreyRaster {
 public:
  static constexpr int kWidth = Raster::kWidth;
  static constexpr int kHeight = Raster::kHeight;
  static constexpr int kBytesPerPixel = 1;
  static constexpr int kRowBytes = kWidth;
  static constexpr std::size_t kByteCount = std::size_t{kRowBytes} * kHeight;  // 250,000

  GreyRaster() { bytes_.fill(0xFF); }
  // A grey raster made over storage whose bytes are kept as they are, as Raster's.
  struct Unfilled {};
  explicit GreyRaster(Unfilled) {}

  // The byte of pixel (x, y), which must lie inside the picture.
  std::uint8_t Level(int x, int y) const { return bytes_[std::size_t(y) * kRowBytes + x]; }

  const std::uint8_t* Row(int y) const { return &bytes_[std::size_t(y) * kRowBytes]; }
  std::uint8_t* Row(int y) { return &bytes_[std::size_t(y) * kRowBytes]; }

  const std::uint8_t* Bytes() const { return bytes_.data(); }
  std::uint8_t* Bytes() { return bytes_.data(); }

  friend bool operator==(const GreyRaster&, const GreyRaster&) = default;

 private:
  std::array<std::uint8_t, kByteCount> bytes_;
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_GREY_RASTER_H_
