// The picture file as tests expect it, stated independently of the encoder: the 54 header
// bytes written out one by one, and the whole file built pixel by pixel from a raster. Tests
// compare what the program writes with these, so a fault in the encoder cannot hide in both.
#ifndef GRATINGS_TESTS_SUPPORT_BMP_FILE_H_
#define GRATINGS_TESTS_SUPPORT_BMP_FILE_H_

#include <array>
#include <cstdint>
#include <string>

#include "figure/raster.h"

namespace gratings {

// The 54 bytes every picture file starts with: "BM", 750054 bytes, pixels at 54, a 40-byte
// header, 500 x 500, bottom-up, 1 plane, 24 bits, uncompressed, 750000 bytes of pixels.
inline constexpr std::array<std::uint8_t, 54> kExpectedBmpHeader = {
    0x42, 0x4D, 0xE6, 0x71, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x71, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The header as a string of bytes, to compare with the start of a file read as a string.
std::string ExpectedBmpHeader();

// The whole file for `picture`: the header, then the rows bottom-up, blue-green-red.
std::string ExpectedBmpFile(const Raster& picture);

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_BMP_FILE_H_
