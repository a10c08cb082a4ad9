// Crc32: the CRC-32 of ISO 3309 (the checksum of PNG chunks, gzip and zip), computed here,
// for builds without zlib (the WebAssembly build); zlib's crc32 gives the same values.
#ifndef GRATINGS_SAVING_CRC32_H_
#define GRATINGS_SAVING_CRC32_H_

#include <cstdint>
#include <span>

namespace gratings {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace gratings

#endif  // GRATINGS_SAVING_CRC32_H_
