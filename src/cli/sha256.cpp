/*
 * Hashes the whole span in one pass with Nettle and spells the digest in hexadecimal.
 */
#include "cli/sha256.h"

#include <nettle/sha2.h>

#include "runtime/escaping.h"

namespace gratings {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), bytes.data());
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  std::string hex;
  for (const std::uint8_t b : digest) {
    // The high nibble goes first, so 0x0a becomes "0a".
    hex += kLowerHexDigits[b >> 4];
    hex += kLowerHexDigits[b & 15];
  }
  return hex;
}

}  // namespace gratings
