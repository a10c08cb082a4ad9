// EncodeBmp: the picture file's content, a pure function of the raster.
//
// The result is always kBmpFileSize (750,054) bytes: an uncompressed 24-bit Windows bitmap with
// a 14-byte file header, a 40-byte information header (width 500, height +500, one plane,
// 24 bits, no compression, image size 750,000, resolution, colours used and colours important
// all 0), no colour table, then the 500 rows bottom-up (the picture's row y = 499 first), each
// 1,500 bytes of blue-green-red pixels from x = 0 to 499 with no padding. All integers are
// little-endian.
#ifndef GRATINGS_SAVING_BMP_ENCODER_H_
#define GRATINGS_SAVING_BMP_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "figure/raster.h"

namespace gratings {

inline constexpr std::size_t kBmpHeaderSize = 54;
inline constexpr std::size_t kBmpFileSize = kBmpHeaderSize + Raster::kByteCount;  // 750,054

std::vector<std::uint8_t> EncodeBmp(const Raster& raster);

}  // namespace gratings

#endif  // GRATINGS_SAVING_BMP_ENCODER_H_
