// Raster: the 500 x 500 picture, 24 bits per pixel, that the window shows and the save commands
// write. Rows run top (y = 0) to bottom, pixels left (x = 0) to right, three bytes each in the
// order blue, green, red, with no padding. A new raster is all white.
//
// Colour values (TColor) are 32-bit: red = bits 0-7, green = bits 8-15, blue = bits 16-23; the
// top byte is ignored. Grey level L is painted as L * 65793 (wrapped), so 0 <= L <= 255 is the
// exact grey and any other level still paints a defined colour.
#ifndef GRATINGS_FIGURE_RASTER_H_
#define GRATINGS_FIGURE_RASTER_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace gratings {

using TColor = std::int32_t;

// The colour value of grey level `level`: level * 65793 in 32-bit wrap-around arithmetic.
constexpr TColor GreyColor(std::int32_t level) {
  return static_cast<TColor>(static_cast<std::uint32_t>(level) * 65793u);
}

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb ColorToRgb(TColor color) {
  const auto v = static_cast<std::uint32_t>(color);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

class Raster {
 public:
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 500;
  static constexpr int kBytesPerPixel = 3;
  static constexpr int kRowBytes = kWidth * kBytesPerPixel;  // 1500, a multiple of 4
  static constexpr std::size_t kByteCount = std::size_t{kRowBytes} * kHeight;  // 750,000

  Raster() { bytes_.fill(0xFF); }
  // A raster made over storage whose bytes are kept as they are, for a figure to be painted
  // into memory that someone else owns (DrawFigure paints every pixel of a figure it finishes).
  struct Unfilled {};
  explicit Raster(Unfilled) {}

  static constexpr bool Contains(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
  }

  // Pixel access; (x, y) must lie inside the picture.
  Rgb Pixel(int x, int y) const {
    const std::uint8_t* p = &bytes_[Offset(x, y)];
    return {p[2], p[1], p[0]};
  }
  void SetPixel(int x, int y, Rgb c) {
    std::uint8_t* p = &bytes_[Offset(x, y)];
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }

  // Row y (top = 0): kRowBytes bytes, blue-green-red per pixel.
  const std::uint8_t* Row(int y) const { return &bytes_[std::size_t(y) * kRowBytes]; }
  std::uint8_t* Row(int y) { return &bytes_[std::size_t(y) * kRowBytes]; }

  const std::uint8_t* Bytes() const { return bytes_.data(); }
  std::uint8_t* Bytes() { return bytes_.data(); }

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  static std::size_t Offset(int x, int y) {
    return std::size_t(y) * kRowBytes + std::size_t(x) * kBytesPerPixel;
  }

  std::array<std::uint8_t, kByteCount> bytes_;
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_RASTER_H_
