#include "figure/row_kernels.h"

#include <bit>

#include "runtime/processor.h"

namespace gratings {

namespace {

// A 32-bit word whose bytes in memory are v's from the least significant up, on a little- or a
// big-endian processor alike: the kernels below build pixels' bytes as words.
constexpr std::uint32_t LittleEndianWord(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
  return v;
}

// dst[i] = src[i] + c for bytes [at, at + W) as one vector of W bytes.
template <int W>
inline void AddVector(std::uint8_t* dst, const std::uint8_t* src, std::size_t at,
                      std::uint8_t c) {
  typedef std::uint8_t Bytes __attribute__((vector_size(W)));
  Bytes v;
  std::memcpy(&v, src + at, W);
  v += c;
  std::memcpy(dst + at, &v, W);
}

// dst[i] = src[i] + c for i < n, bytes wrapping; dst and src must not overlap. The widest
// vector instructions the processor has are chosen when the program runs, and the last part
// is one more vector overlapping the one before, so a row costs about what storing it costs.
#ifdef GRATINGS_TARGET_CLONES
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void AddToBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t c) {
  if (n >= 64) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) AddVector<64>(dst, src, i, c);
    if (i < n) AddVector<64>(dst, src, n - 64, c);
  } else if (n >= 16) {
    AddVector<16>(dst, src, 0, c);
    if (n > 32) AddVector<16>(dst, src, 16, c);
    if (n > 48) AddVector<16>(dst, src, 32, c);
    AddVector<16>(dst, src, n - 16, c);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = std::uint8_t(src[i] + c);
  }
}

#ifdef GRATINGS_TARGET_CLONES
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void FillSolidBgr(std::uint8_t* row, int x0, int x1, TColor color) {
  // 64 pixels (192 bytes, a whole number of vectors) stored as three rotating 32-bit words,
  // then copied along the span from there.
  const Rgb c = ColorToRgb(color);
  const std::uint32_t b = c.blue, g = c.green, r = c.red;
  const std::uint32_t w0 = LittleEndianWord(b | g << 8 | r << 16 | b << 24);
  const std::uint32_t w1 = LittleEndianWord(g | r << 8 | b << 16 | g << 24);
  const std::uint32_t w2 = LittleEndianWord(r | b << 8 | g << 16 | r << 24);
  std::uint32_t pattern[48];
  for (int i = 0; i < 48; i += 3) {
    pattern[i] = w0;
    pattern[i + 1] = w1;
    pattern[i + 2] = w2;
  }
  std::uint8_t* p = row + x0 * 3;
  std::size_t left = std::size_t(x1 - x0) * 3;
  for (; left >= sizeof pattern; left -= sizeof pattern, p += sizeof pattern) {
    std::memcpy(p, pattern, sizeof pattern);
  }
  std::memcpy(p, pattern, left);
}

}  // namespace

template <int N>
void FillSolid(std::uint8_t* row, int x0, int x1, TColor color) {
  if (x1 <= x0) return;
  if constexpr (N == 3) {
    FillSolidBgr(row, x0, x1, color);
  } else {
    std::memset(row + x0, ColorToRgb(color).blue, std::size_t(x1 - x0));
  }
}

template <int N>
void FillLevelSum(std::uint8_t* row, const std::int32_t* levels, std::int32_t c, int x0, int x1) {
  if (x1 <= x0) return;
  auto colour = [&](int x) { return (std::uint32_t(levels[x]) + std::uint32_t(c)) * 65793u; };
  if constexpr (N == 1) {
    for (int x = x0; x < x1; ++x) row[x] = std::uint8_t(colour(x) >> 16);  // the blue byte
    return;
  }
  // Each pixel is stored as four bytes, blue-green-red and a spare that the next pixel
  // overwrites; the last one as three.
  auto bgr = [&](int x) {
    // bytes: blue (bits 16-23 of the colour), green, red (bits 0-7)
    return LittleEndianWord(__builtin_bswap32(colour(x)) >> 8);
  };
  for (int x = x0; x < x1 - 1; ++x) {
    const std::uint32_t w = bgr(x);
    std::memcpy(row + x * 3, &w, 4);
  }
  const std::uint32_t w = bgr(x1 - 1);
  std::memcpy(row + (x1 - 1) * 3, &w, 3);
}

template <int N>
LevelRows<N>::LevelRows(const LevelArray& levels, int x0, int x1)
    : levels_(levels), x0_(x0), x1_(x1) {
  if (x0 >= x1) return;
  lowest_ = highest_ = levels[x0];
  for (int x = x0 + 1; x < x1; ++x) {  // one pass without branches
    lowest_ = std::min(lowest_, levels[x]);
    highest_ = std::max(highest_, levels[x]);
  }
  if (lowest_ < 0 || highest_ > 255) return;
  if constexpr (N == 1) {
    for (int x = x0; x < x1; ++x) grey_[x] = std::uint8_t(levels[x]);
    return;
  }
  // Four bytes per pixel, the fourth overwritten by the next pixel; the last pixel three.
  for (int x = x0; x < x1 - 1; ++x) {
    const std::uint32_t word = std::uint32_t(levels[x]) * 0x01010101u;
    std::memcpy(&grey_[x * 3], &word, 4);
  }
  std::memset(&grey_[(x1 - 1) * 3], levels[x1 - 1], 3);
}

template <int N>
void LevelRows<N>::Fill(std::uint8_t* row, std::int32_t c) const {
  Fill(row, c, x0_, x1_);
}

template <int N>
void LevelRows<N>::Fill(std::uint8_t* row, std::int32_t c, int from, int to) const {
  if (from >= to) return;
  if (Grey(c)) {
    // Every sum is a grey level: the grey row's bytes plus c, with no carries between them.
    AddToBytes(row + from * N, &grey_[from * N], std::size_t(to - from) * N, std::uint8_t(c));
  } else {
    FillLevelSum<N>(row, levels_.data(), c, from, to);
  }
}

template void FillSolid<1>(std::uint8_t*, int, int, TColor);
template void FillSolid<3>(std::uint8_t*, int, int, TColor);
template void FillLevelSum<1>(std::uint8_t*, const std::int32_t*, std::int32_t, int, int);
template void FillLevelSum<3>(std::uint8_t*, const std::int32_t*, std::int32_t, int, int);
template class LevelRows<1>;
template class LevelRows<3>;

std::array<std::int16_t, Raster::kHeight> FirstRowsWithSameLevel(const LevelArray& level) {
  constexpr int kSlots = 1024;  // open addressing, at most half full
  static_assert(kSlots >= 2 * Raster::kHeight);
  std::array<std::int16_t, kSlots> slot;
  slot.fill(-1);
  std::array<std::int16_t, Raster::kHeight> first;
  for (int y = 0; y < Raster::kHeight; ++y) {
    std::uint32_t h = (std::uint32_t(level[y]) * 2654435761u) >> 22;
    while (slot[h] >= 0 && level[slot[h]] != level[y]) h = (h + 1) % kSlots;
    if (slot[h] < 0) slot[h] = std::int16_t(y);
    first[y] = slot[h];
  }
  return first;
}

}  // namespace gratings
