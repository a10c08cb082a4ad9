#include "saving/run_deflate.h"

#include <algorithm>
#include <cstddef>

namespace gratings {

namespace {

// Deflate writes its bits from the least significant end of each byte.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Bits(std::uint32_t value, int count) {
    pending_ |= static_cast<std::uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
      filled_ -= 8;
    }
  }
  // A Huffman code goes out from its most significant bit on.
  void Code(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    Bits(reversed, length);
  }
  void Finish() {
    if (filled_ > 0) Bits(0, 8 - filled_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t pending_ = 0;
  int filled_ = 0;
};

// The fixed code of a literal/length symbol (0 to 285).
void Symbol(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    bits.Code(symbol - 256, 7);
  } else {
    bits.Code(0xC0 + (symbol - 280), 8);
  }
}

// Match lengths 3 to 258: the first length of each length symbol (257 to 285) and its extra
// bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;

void Match(BitWriter& bits, int length, int distance) {
  int i = 28;
  while (kLengthBase[i] > length) --i;
  Symbol(bits, 257 + i);
  bits.Bits(static_cast<std::uint32_t>(length - kLengthBase[i]), kLengthExtra[i]);
  // Distances 1 to 4 are the distance codes 0 to 3, five bits each, with no extra bits.
  bits.Code(static_cast<std::uint32_t>(distance - 1), 5);
}

// How many bytes from `at` on repeat the bytes `distance` before them, at most kMaxMatch.
int RunLength(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t distance) {
  if (at < distance) return 0;
  const std::size_t limit = std::min<std::size_t>(kMaxMatch, bytes.size() - at);
  std::size_t n = 0;
  while (n < limit && bytes[at + n] == bytes[at + n - distance]) ++n;
  return static_cast<int>(n);
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65521;
  // 5552 bytes are the most that can be summed before the sums can overflow 32 bits.
  constexpr std::size_t kBlock = 5552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t start = 0; start < bytes.size(); start += kBlock) {
    const std::size_t end = std::min(bytes.size(), start + kBlock);
    for (std::size_t i = start; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return (b << 16) | a;
}

}  // namespace

void RunDeflate(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  out.clear();
  out.reserve(bytes.size() / 8 + 64);
  // The zlib header: deflate with a 32 KiB window, no dictionary, a check that makes it a
  // multiple of 31.
  out.push_back(0x78);
  out.push_back(0x01);
  BitWriter bits(out);
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // with the fixed codes
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int grey_run = RunLength(bytes, at, 1);
    const int colour_run = RunLength(bytes, at, 3);
    const int distance = colour_run > grey_run ? 3 : 1;
    const int length = std::max(grey_run, colour_run);
    if (length >= kMinMatch) {
      Match(bits, length, distance);
      at += static_cast<std::size_t>(length);
    } else {
      Symbol(bits, bytes[at]);
      ++at;
    }
  }
  Symbol(bits, 256);  // the end of the block
  bits.Finish();
  const std::uint32_t check = Adler32(bytes);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
}

}  // namespace gratings
