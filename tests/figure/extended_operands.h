// Operands for comparing the software extended arithmetic with the x87 unit: a table of edge
// encodings, and random operands drawn where rounding is hard (exponent extremes, denormals,
// significands just off a rounding tie, differences of nearly equal values, integer-conversion
// boundaries). Shared by the unit test and the stress program of scripts/arithmetic-stress.sh.
#ifndef GRATINGS_TESTS_FIGURE_EXTENDED_OPERANDS_H_
#define GRATINGS_TESTS_FIGURE_EXTENDED_OPERANDS_H_

#include <bit>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "figure/software_extended.h"

namespace gratings::operands {

inline SoftExtended Raw(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {sign_exponent, significand};
}

// 2^k, k within the normal range.
inline SoftExtended PowerOfTwo(int k, bool negative = false) {
  return Raw(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (16383 + k)),
             std::uint64_t{1} << 63);
}

inline std::vector<SoftExtended> EdgeValues() {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  std::vector<SoftExtended> v = {
      Raw(0x0000, 0), Raw(0x8000, 0),                                    // zeros
      Raw(0x7FFF, kTop), Raw(0xFFFF, kTop),                              // infinities
      Raw(0x7FFF, 0xC000000000000000), Raw(0xFFFF, 0xC000000000000000),  // quiet NaNs
      Raw(0x7FFF, 0xC000000000000001), Raw(0xFFFF, 0xDEADBEEF00000000),
      Raw(0x7FFF, 0x8000000000000001), Raw(0xFFFF, 0xBFFFFFFFFFFFFFFF),  // signalling NaNs
      Raw(0x7FFF, 0xA000000000000000),
      Raw(0x7FFE, 0xFFFFFFFFFFFFFFFF), Raw(0xFFFE, 0xFFFFFFFFFFFFFFFF),  // largest finite
      Raw(0x7FFE, kTop), Raw(0x7FFD, 0xFFFFFFFFFFFFFFFF),
      Raw(0x0001, kTop), Raw(0x8001, kTop), Raw(0x0001, 0xC000000000000000),  // smallest normals
      Raw(0x0000, 0x7FFFFFFFFFFFFFFF), Raw(0x8000, 0x7FFFFFFFFFFFFFFF),  // denormals
      Raw(0x0000, 1), Raw(0x8000, 1), Raw(0x0000, 3), Raw(0x0000, 0x4000000000000000),
      Raw(0x0000, 0x8000000000000001), Raw(0x8000, kTop),  // pseudo-denormals
      Raw(0x3FFF, 0x4000000000000000), Raw(0x0005, 0x0000000000000001),  // unnormals
      Raw(0x7FFF, 0), Raw(0xFFFF, 0x4000000000000000),   // pseudo-infinity, pseudo-NaN
      PowerOfTwo(0), PowerOfTwo(0, true), PowerOfTwo(1), PowerOfTwo(-1),
      Raw(0x3FFF, 0x8000000000000001), Raw(0x3FFE, 0xFFFFFFFFFFFFFFFF),  // 1 +- an ulp
      Raw(0x3FFF, 0xFFFFFFFFFFFFFFFF), Raw(0xBFFF, 0xC000000000000000),  // 2 - ulp, -1.5
      Raw(0x4000, 0xA000000000000000), Raw(0xC000, 0xE000000000000000),  // 2.5, -3.5
      Raw(0x4000, 0xC90FDAA22168C235),                                   // pi
      PowerOfTwo(-63), PowerOfTwo(-64), PowerOfTwo(-65, true), Raw(0x3FBE, 0xC000000000000000),
      PowerOfTwo(62), PowerOfTwo(63), PowerOfTwo(63, true), PowerOfTwo(64),
      Raw(0x403D, 0xFFFFFFFFFFFFFFFE), Raw(0x403D, 0xFFFFFFFFFFFFFFFF),  // 2^63 - 1, 2^63 - 1/2
      Raw(0xC03E, 0x8000000000000001), Raw(0x403E, 0xFFFFFFFFFFFFFFFF),  // -2^63 - 1, 2^64 - 1
      Raw(0x401D, 0xFFFFFFFE00000000), Raw(0xC01E, kTop),                // 2^31 - 1, -2^31
      PowerOfTwo(8191), PowerOfTwo(-8191), PowerOfTwo(16383), PowerOfTwo(-16382, true),
      Raw(0x3FFF, 0xAAAAAAAAAAAAAAAB), Raw(0x4001, 0xFFFFFFFFFFFFFFFD),
  };
  return v;
}

// Random operands. Each draw picks one of several shapes; pairs for two-operand operations are
// often related (nearby exponents, nearly equal values, a value and its negation).
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed), edges_(EdgeValues()) {}

  std::uint64_t Bits() { return rng_(); }
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

  // A significand: random, or with a long run of equal low bits (just off a rounding tie once
  // an operation shifts it), or few significant bits (exact products and halfway results).
  std::uint64_t Significand() {
    std::uint64_t s = Bits();
    switch (Below(6)) {
      case 0: {  // low bits all zero or all one
        const int k = 1 + Below(63);
        const std::uint64_t mask = (std::uint64_t{1} << k) - 1;
        s = Below(2) ? (s & ~mask) : (s | mask);
        break;
      }
      case 1:  // few significant bits
        s &= ~((std::uint64_t{1} << (1 + Below(62))) - 1);
        break;
      case 2:  // 1 or 2 plus or minus a little
        s = Below(2) ? (std::uint64_t{1} << 63) + (Bits() >> Below(64))
                     : ~std::uint64_t{0} - (Bits() >> Below(64));
        break;
      default:
        break;
    }
    return s | (std::uint64_t{1} << 63);
  }

  // A biased exponent for a finite value: anywhere, near either end, or near 1.
  int Exponent() {
    switch (Below(5)) {
      case 0: return 1 + Below(0x7FFE);
      case 1: return 1 + Below(140);             // near the denormals
      case 2: return 0x7FFE - Below(140);        // near overflow
      case 3: return 16383 - 70 + Below(140);    // near 1, the integer boundaries
      default: return 16383 - 4000 + Below(8000);
    }
  }

  SoftExtended Finite() {
    const bool negative = Below(2) != 0;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (Below(16) == 0) {  // a denormal or a pseudo-denormal
      std::uint64_t s = Bits() >> Below(64);
      if (Below(4) == 0) s |= std::uint64_t{1} << 63;
      return Raw(sign, s);
    }
    return Raw(static_cast<std::uint16_t>(sign | Exponent()), Significand());
  }

  SoftExtended Any() {
    switch (Below(32)) {
      case 0: return edges_[static_cast<std::size_t>(Below(static_cast<int>(edges_.size())))];
      case 1: return Raw(static_cast<std::uint16_t>(Bits()), Bits());  // anything, even refused
      default: return Finite();
    }
  }

  // A second operand for a: unrelated, or close to a or to -a (cancellation, near-equal
  // comparisons), or a few binades away.
  SoftExtended Partner(const SoftExtended& a) {
    switch (Below(8)) {
      case 0:
      case 1: {
        SoftExtended b = a;
        b.significand += Bits() >> (20 + Below(44));
        b.significand |= std::uint64_t{1} << 63;
        if (Below(2)) b.sign_exponent ^= 0x8000;
        return b;
      }
      case 2: {
        SoftExtended b = Finite();
        const int e = (a.sign_exponent & 0x7FFF) + Below(140) - 70;
        if (e >= 1 && e <= 0x7FFE) b.sign_exponent = static_cast<std::uint16_t>((b.sign_exponent & 0x8000) | e);
        return b;
      }
      case 3: {
        SoftExtended b = a;
        if (Below(2)) b.sign_exponent ^= 0x8000;
        return b;
      }
      default:
        return Any();
    }
  }

  // A value near an integer-conversion boundary: integers and half-integers up to 2^64, with
  // small fractions, of either sign.
  SoftExtended NearInteger() {
    const int bits = Below(66);
    std::uint64_t s = Significand();
    const int biased = 16383 - 2 + bits;  // magnitude in [2^(bits-2), 2^(bits-1))
    if (Below(3) == 0) {  // exactly k + 1/2 or an integer
      const int fraction_bits = 63 - (bits - 2);
      if (fraction_bits > 0 && fraction_bits < 64) {
        s &= ~((std::uint64_t{1} << fraction_bits) - 1);
        if (Below(2)) s |= std::uint64_t{1} << (fraction_bits - 1);
      }
    }
    return Raw(static_cast<std::uint16_t>((Below(2) ? 0x8000 : 0) | biased), s);
  }

  // A value whose square root lies just off halfway between two extended values: the square
  // of (s + 1/2) * 2^n, s a 64-bit integer, cut to 64 bits.
  SoftExtended NearSquare() {
    const std::uint64_t s = Significand();
    const unsigned __int128 t = static_cast<unsigned __int128>(s) * s + s;  // (s + 1/2)^2 - 1/4
    const int width = 128 - std::countl_zero(static_cast<std::uint64_t>(t >> 64));
    std::uint64_t x = static_cast<std::uint64_t>(t >> (width - 64));
    x += static_cast<std::uint64_t>(Below(3)) - 1;  // or a unit either side
    const int biased = 16383 + (width - 128) + 2 * (Below(16000) - 8000);
    return Raw(static_cast<std::uint16_t>(biased), x | (std::uint64_t{1} << 63));
  }

  // A dividend and divisor whose quotient lies just off halfway between two extended values:
  // a = (m / 2) * b cut to 64 bits, m a 65-bit odd integer, b a 63-bit one.
  std::pair<SoftExtended, SoftExtended> NearHalfwayQuotient() {
    const std::uint64_t m_high = Significand();  // m = 2 m_high + 1
    const std::uint64_t b = (Significand() >> 1) | 1;
    const unsigned __int128 product = (static_cast<unsigned __int128>(m_high) * b << 1) + b;
    const int width = 128 - std::countl_zero(static_cast<std::uint64_t>(product >> 64));
    const auto a = static_cast<std::uint64_t>(product >> (width - 64)) + Below(3) - 1;
    const int eb = 16383 + Below(200) - 100, ea = eb + Below(200) - 100;
    const std::uint16_t sa = Below(2) ? 0x8000 : 0, sb = Below(2) ? 0x8000 : 0;
    return {Raw(static_cast<std::uint16_t>(sa | ea), a | (std::uint64_t{1} << 63)),
            Raw(static_cast<std::uint16_t>(sb | eb), b << 1)};
  }

 private:
  std::mt19937_64 rng_;
  std::vector<SoftExtended> edges_;
};

}  // namespace gratings::operands

#endif  // GRATINGS_TESTS_FIGURE_EXTENDED_OPERANDS_H_
