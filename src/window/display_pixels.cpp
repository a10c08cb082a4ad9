#include "window/display_pixels.h"

#include "runtime/processor.h"

#ifdef GRATINGS_X86_INTRINSICS
#include <immintrin.h>
#endif

namespace gratings {
namespace {

void BgrToXrgbPortable(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    out[i] = 0xFF000000u | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
  }
}

#ifdef GRATINGS_X86_INTRINSICS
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

// Thirty-two pixels per step, eight per 32-byte store: each half of a 256-bit register gets
// its four triples from a 16-byte load, and the same in-lane shuffle spreads them. The last
// load of a step reads 4 bytes past it, as above.
__attribute__((target("avx2"))) inline void EightPixelsAvx2(const std::uint8_t* p,
                                                             std::uint32_t* out) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i_u*>(p + 12),
                                         reinterpret_cast<const __m128i_u*>(p));
  _mm256_storeu_si256(reinterpret_cast<__m256i_u*>(out),
                      _mm256_or_si256(_mm256_shuffle_epi8(px, spread), opaque));
}

__attribute__((target("avx2"))) void BgrToXrgbAvx2(const std::uint8_t* bgr, std::size_t count,
                                                    std::uint32_t* out) {
  std::size_t i = 0;
  for (; i + 34 <= count; i += 32) {
    const std::uint8_t* p = bgr + 3 * i;
    EightPixelsAvx2(p, out + i);
    EightPixelsAvx2(p + 24, out + i + 8);
    EightPixelsAvx2(p + 48, out + i + 16);
    EightPixelsAvx2(p + 72, out + i + 24);
  }
  BgrToXrgbSsse3(bgr + 3 * i, count - i, out + i);
}

// Sixteen pixels per 64-byte store: one byte permutation across the whole register takes the
// 48 bytes of sixteen triples from a 64-byte load, and the top bytes are set. The load reads
// 16 bytes past the step, so the steps stop while at least six more pixels follow.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void BgrToXrgbAvx512Vbmi(
    const std::uint8_t* bgr, std::size_t count, std::uint32_t* out) {
  alignas(64) std::uint8_t index_bytes[64];
  for (int j = 0; j < 64; ++j) index_bytes[j] = std::uint8_t(j % 4 == 3 ? 0 : 3 * (j / 4) + j % 4);
  const __m512i index = _mm512_load_si512(index_bytes);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  constexpr __mmask64 kColour = 0x7777777777777777ull;  // bytes 0-2 of each word
  std::size_t i = 0;
  for (; i + 22 <= count; i += 16) {
    const __m512i px = _mm512_loadu_si512(bgr + 3 * i);
    _mm512_storeu_si512(out + i, _mm512_mask_permutexvar_epi8(opaque, kColour, index, px));
  }
  BgrToXrgbSsse3(bgr + 3 * i, count - i, out + i);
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
#ifdef GRATINGS_X86_INTRINSICS
    // The wider ways finish their last pixels with the SSSE3 one, which every processor with
    // AVX2 has.
    case PixelConversion::kSsse3: {
      static const bool has_ssse3 = ProcessorHasSsse3();
      return has_ssse3;
    }
    case PixelConversion::kAvx2: {
      static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
      return has_avx2;
    }
    case PixelConversion::kAvx512Vbmi: {
      // The three AVX-512 parts the way uses.
      static const bool has_vbmi = __builtin_cpu_supports("avx512f") &&
                                   __builtin_cpu_supports("avx512bw") &&
                                   __builtin_cpu_supports("avx512vbmi");
      return has_vbmi;
    }
#else
    case PixelConversion::kSsse3:
    case PixelConversion::kAvx2:
    case PixelConversion::kAvx512Vbmi:
      return false;
#endif
  }
  return false;
}

PixelConversion BestPixelConversion() {
  static const PixelConversion best = [] {
    for (PixelConversion how : {PixelConversion::kAvx512Vbmi, PixelConversion::kAvx2,
                                PixelConversion::kSsse3}) {
      if (Supported(how)) return how;
    }
    return PixelConversion::kPortable;
  }();
  return best;
}

void BgrToXrgb(const std::uint8_t* bgr, std::size_t count, std::uint32_t* out,
               PixelConversion how) {
#ifdef GRATINGS_X86_INTRINSICS
  switch (how) {
    case PixelConversion::kSsse3:
      BgrToXrgbSsse3(bgr, count, out);
      return;
    case PixelConversion::kAvx2:
      BgrToXrgbAvx2(bgr, count, out);
      return;
    case PixelConversion::kAvx512Vbmi:
      BgrToXrgbAvx512Vbmi(bgr, count, out);
      return;
    case PixelConversion::kPortable:
      break;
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
