// RunDeflate: bytes compressed as a zlib stream (RFC 1950) without any library, for builds that
// have no zlib (the WebAssembly build's PNG files). One deflate block with the fixed Huffman
// codes (RFC 1951) whose only matches are runs: a repeat of the bytes 1 or 3 positions back
// (a grey or a colour pixel repeated, and the zero runs that the PNG "up" filter makes of a
// grating's repeated rows); then the Adler-32 of the bytes. Every inflater reads it; for a
// figure it is larger than zlib's output, never wrong. The same bytes give the same stream.
#ifndef GRATINGS_SAVING_RUN_DEFLATE_H_
#define GRATINGS_SAVING_RUN_DEFLATE_H_

#include <cstdint>
#include <span>
#include <vector>

namespace gratings {

// Replaces `out` with the zlib stream of `bytes` (its memory is kept, so a caller that keeps
// `out` does not ask for it again).
void RunDeflate(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace gratings

#endif  // GRATINGS_SAVING_RUN_DEFLATE_H_
