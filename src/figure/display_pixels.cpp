#include "figure/display_pixels.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define GRATINGS_SSSE3_PATH 1
#include <immintrin.h>
#endif

namespace gratings {
namespace {

void BgrToXrgbPortable(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    out[i] = 0xFF000000u | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
  }
}

#ifdef GRATINGS_SSSE3_PATH
// Sixteen pixels (48 bytes in, 64 out) per step: four 16-byte loads, each starting at a group
// of four triples, which one byte shuffle spreads to four words before the top bytes are set.
// The last load of a step reads 4 bytes past it, so the steps stop while at least two more
// pixels follow; the remaining pixels take the portable loop.
__attribute__((target("ssse3"))) void BgrToXrgbSsse3(const std::uint8_t* bgr, std::size_t count,
                                                      std::uint32_t* out) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::size_t i = 0;
  for (; i + 18 <= count; i += 16) {
    const std::uint8_t* p = bgr + 3 * i;
    auto* q = reinterpret_cast<__m128i_u*>(out + i);
    // Written out: as a loop over the four groups, the compiler keeps the loop.
    const __m128i px0 = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(p));
    const __m128i px4 = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(p + 12));
    const __m128i px8 = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(p + 24));
    const __m128i px12 = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(p + 36));
    _mm_storeu_si128(q, _mm_or_si128(_mm_shuffle_epi8(px0, spread), opaque));
    _mm_storeu_si128(q + 1, _mm_or_si128(_mm_shuffle_epi8(px4, spread), opaque));
    _mm_storeu_si128(q + 2, _mm_or_si128(_mm_shuffle_epi8(px8, spread), opaque));
    _mm_storeu_si128(q + 3, _mm_or_si128(_mm_shuffle_epi8(px12, spread), opaque));
  }
  BgrToXrgbPortable(bgr + 3 * i, count - i, out + i);
}

bool ProcessorHasSsse3() {
#ifdef __SSSE3__
  return true;  // the whole build already requires it
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
#endif
}
#endif

}  // namespace

bool Supported(PixelConversion how) {
  switch (how) {
    case PixelConversion::kPortable:
      return true;
    case PixelConversion::kSsse3:
#ifdef GRATINGS_SSSE3_PATH
    {
      static const bool has_ssse3 = ProcessorHasSsse3();
      return has_ssse3;
    }
#else
      return false;
#endif
  }
  return false;
}

PixelConversion BestPixelConversion() {
  static const PixelConversion best =
      Supported(PixelConversion::kSsse3) ? PixelConversion::kSsse3 : PixelConversion::kPortable;
  return best;
}

void BgrToXrgb(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out,
               PixelConversion how) {
#ifdef GRATINGS_SSSE3_PATH
  if (how == PixelConversion::kSsse3) {
    BgrToXrgbSsse3(bgr, count, out);
    return;
  }
#endif
  (void)how;
  BgrToXrgbPortable(bgr, count, out);
}

void BgrToXrgb(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out) {
  BgrToXrgb(bgr, count, out, BestPixelConversion());
}

void RasterToXrgb(const Raster& raster, std::uint32_t* out) {
  // The raster's rows follow each other without padding, so the picture is one run of pixels.
  static_assert(Raster::kRowBytes == Raster::kWidth * Raster::kBytesPerPixel);
  BgrToXrgb(raster.Bytes(), kDisplayPixels, out);
}

}  // namespace gratings
