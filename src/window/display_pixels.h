// Display pixels: the raster's blue-green-red triples widened to one 32-bit word per pixel,
// 0xFFRRGGBB in native byte order (opaque; red in bits 16-23, green in 8-15, blue in 0-7). That
// is the layout of a 32-bit RGB screen image (Qt's QImage::Format_RGB32), which a window can
// draw with a plain copy, so the window converts its picture once per redraw and every later
// repaint only copies.
//
// The conversion is a byte shuffle. On x86 processors it uses the widest byte-shuffle
// instructions the processor has (SSSE3, AVX2, or the byte permutation of AVX-512 VBMI), chosen
// when the program runs; elsewhere a portable loop does one pixel at a time. Every way gives the
// same words.
#ifndef GRATINGS_WINDOW_DISPLAY_PIXELS_H_
#define GRATINGS_WINDOW_DISPLAY_PIXELS_H_

#include <cstddef>
#include <cstdint>

#include "figure/raster.h"

namespace gratings {

enum class PixelConversion { kPortable, kSsse3, kAvx2, kAvx512Vbmi };

// Whether this processor (and this build) can run `how`; kPortable always can.
bool Supported(PixelConversion how);

// The fastest supported conversion.
PixelConversion BestPixelConversion();

// Converts `count` blue-green-red triples at `bgr` (3 * count bytes) into `count` words at
// `out`. `how` must be supported. The two buffers must not overlap.
void BgrToXrgb(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out,
               PixelConversion how);
void BgrToXrgb(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out);

// The whole raster into out[0 .. kWidth * kHeight), rows top to bottom, without padding.
inline constexpr std::size_t kDisplayPixels = std::size_t{Raster::kWidth} * Raster::kHeight;
void RasterToXrgb(const Raster& raster, std::uint32_t* out);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_DISPLAY_PIXELS_H_
