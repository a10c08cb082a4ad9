// Sha256Hex: the SHA-256 digest of a byte string as 64 lower-case hexadecimal digits.
#ifndef GRATINGS_CLI_SHA256_H_
#define GRATINGS_CLI_SHA256_H_

#include <cstdint>
#include <span>
#include <string>

namespace gratings {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace gratings

#endif  // GRATINGS_CLI_SHA256_H_
