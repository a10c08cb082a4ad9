#include "figure/row_kernels.h"

namespace gratings {

void FillSolid(std::uint8_t* row, int x0, int x1, TColor color) {
  if (x1 <= x0) return;
  // A 48-byte pattern (16 pixels) stored repeatedly.
  const Rgb c = ColorToRgb(color);
  std::uint8_t pattern[48];
  for (int i = 0; i < 48; i += 3) {
    pattern[i] = c.blue;
    pattern[i + 1] = c.green;
    pattern[i + 2] = c.red;
  }
  std::uint8_t* p = row + x0 * 3;
  std::size_t left = std::size_t(x1 - x0) * 3;
  for (; left >= 48; left -= 48, p += 48) std::memcpy(p, pattern, 48);
  std::memcpy(p, pattern, left);
}

void FillLevelSum(std::uint8_t* row, const std::int32_t* levels, std::int32_t c, int x0, int x1) {
  if (x1 <= x0) return;
  // Each pixel is stored as four bytes, blue-green-red and a spare that the next pixel
  // overwrites; the last one as three.
  auto bgr = [&](int x) {
    const std::uint32_t v = (std::uint32_t(levels[x]) + std::uint32_t(c)) * 65793u;
    return __builtin_bswap32(v) >> 8;  // bytes: blue (bits 16-23), green, red (bits 0-7)
  };
  for (int x = x0; x < x1 - 1; ++x) {
    const std::uint32_t w = bgr(x);
    std::memcpy(row + x * 3, &w, 4);
  }
  const std::uint32_t w = bgr(x1 - 1);
  std::memcpy(row + (x1 - 1) * 3, &w, 3);
}

LevelRows::LevelRows(const LevelArray& levels, int x0, int x1)
    : levels_(levels), x0_(x0), x1_(x1) {
  if (x0 >= x1) return;
  lowest_ = *std::min_element(levels.data() + x0, levels.data() + x1);
  highest_ = *std::max_element(levels.data() + x0, levels.data() + x1);
  if (lowest_ < 0 || highest_ > 255) return;
  for (int x = x0; x < x1; ++x) {
    std::memset(&grey_[x * 3], levels[x], 3);
  }
}

void LevelRows::Fill(std::uint8_t* row, std::int32_t c) const {
  if (x0_ >= x1_) return;
  if (highest_ <= 255 && lowest_ >= 0 && c >= 0 && std::int64_t{highest_} + c <= 255) {
    // No byte can carry into the next (c >= 0 and every sum is at most 255): add c to eight
    // bytes at once.
    const std::uint64_t add = std::uint64_t(std::uint8_t(c)) * 0x0101010101010101u;
    int i = x0_ * 3;
    for (; i + 8 <= x1_ * 3; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, &grey_[i], 8);
      w += add;
      std::memcpy(row + i, &w, 8);
    }
    for (; i < x1_ * 3; ++i) row[i] = std::uint8_t(grey_[i] + c);
  } else {
    FillLevelSum(row, levels_.data(), c, x0_, x1_);
  }
}

void RepeatRow(Raster& raster, int from, int to) {
  // Blocks that double in size: large copies run at the speed of a plain fill.
  std::uint8_t* base = raster.Row(from);
  const std::size_t total = std::size_t(to - from) * Raster::kRowBytes;
  for (std::size_t done = Raster::kRowBytes; done < total; done *= 2)
    std::memcpy(base + done, base, std::min(done, total - done));
}

void FillRaster(Raster& raster, TColor color) {
  FillSolid(raster.Row(0), 0, Raster::kWidth, color);
  RepeatRow(raster, 0, Raster::kHeight);
}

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
