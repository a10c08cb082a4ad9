#include "figure/software_extended.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace gratings {
namespace {

// ---- 128-bit unsigned integers -------------------------------------------------------------
//
// Everything wider than 64 bits goes through U128 and the few helpers below. GCC and Clang
// provide the type on 64-bit targets; on 32-bit ones (i386, armhf, armel) U128 is a class
// with the same operators, exact, and slower (its division goes bit by bit).
#if defined(__SIZEOF_INT128__) && !defined(GRATINGS_U128_CLASS)
using U128 = unsigned __int128;
#else
class U128 {
 public:
  constexpr U128() = default;
  // Implicit, as the built-in type converts from narrower integers.
  constexpr U128(std::uint64_t v) : lo_(v) {}  // NOLINT(google-explicit-constructor)
  constexpr explicit operator std::uint64_t() const { return lo_; }
  constexpr explicit operator bool() const { return (hi_ | lo_) != 0; }

  friend constexpr bool operator==(const U128&, const U128&) = default;
  // Members in order high, low: the default comparison is the numeric one.
  friend constexpr auto operator<=>(const U128&, const U128&) = default;

  friend constexpr U128 operator+(U128 a, U128 b) {
    const std::uint64_t lo = a.lo_ + b.lo_;
    return Of(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
  }
  friend constexpr U128 operator-(U128 a, U128 b) {
    return Of(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
  }
  friend constexpr U128 operator*(U128 a, U128 b) {
    // The low 128 bits of the product: the full product of the low halves, and the low
    // halves of the two cross products.
    const std::uint64_t a0 = a.lo_ & 0xFFFFFFFF, a1 = a.lo_ >> 32;
    const std::uint64_t b0 = b.lo_ & 0xFFFFFFFF, b1 = b.lo_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    const std::uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return Of(hi + a.lo_ * b.hi_ + a.hi_ * b.lo_, (middle << 32) | (p00 & 0xFFFFFFFF));
  }
  friend constexpr U128 operator/(U128 a, U128 b) { return DivMod(a, b, nullptr); }
  friend constexpr U128 operator%(U128 a, U128 b) {
    U128 r;
    DivMod(a, b, &r);
    return r;
  }
  friend constexpr U128 operator<<(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return Of(a.lo_ << (n - 64), 0);
    return Of((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
  }
  friend constexpr U128 operator>>(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return Of(0, a.hi_ >> (n - 64));
    return Of(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
  }
  friend constexpr U128 operator&(U128 a, U128 b) { return Of(a.hi_ & b.hi_, a.lo_ & b.lo_); }
  friend constexpr U128 operator|(U128 a, U128 b) { return Of(a.hi_ | b.hi_, a.lo_ | b.lo_); }
  friend constexpr U128 operator^(U128 a, U128 b) { return Of(a.hi_ ^ b.hi_, a.lo_ ^ b.lo_); }
  friend constexpr U128 operator~(U128 a) { return Of(~a.hi_, ~a.lo_); }
  constexpr U128& operator++() { return *this = *this + 1; }
  constexpr U128& operator+=(U128 b) { return *this = *this + b; }
  constexpr U128& operator-=(U128 b) { return *this = *this - b; }
  constexpr U128& operator*=(U128 b) { return *this = *this * b; }
  constexpr U128& operator/=(U128 b) { return *this = *this / b; }
  constexpr U128& operator%=(U128 b) { return *this = *this % b; }
  constexpr U128& operator<<=(int n) { return *this = *this << n; }
  constexpr U128& operator>>=(int n) { return *this = *this >> n; }
  constexpr U128& operator&=(U128 b) { return *this = *this & b; }
  constexpr U128& operator|=(U128 b) { return *this = *this | b; }

 private:
  static constexpr U128 Of(std::uint64_t hi, std::uint64_t lo) {
    U128 x;
    x.hi_ = hi;
    x.lo_ = lo;
    return x;
  }
  // Quotient (and remainder) by restoring long division, one bit at a time; b must not be 0.
  static constexpr U128 DivMod(U128 a, U128 b, U128* remainder) {
    if (a.hi_ == 0 && b.hi_ == 0) {
      if (remainder) *remainder = U128(a.lo_ % b.lo_);
      return U128(a.lo_ / b.lo_);
    }
    U128 q, r;
    // From a's highest set bit down: the bits above it would only shift zeros in.
    const int top = a.hi_ != 0 ? 127 - std::countl_zero(a.hi_) : 63 - std::countl_zero(a.lo_);
    for (int i = top; i >= 0; --i) {
      const bool carry = (r.hi_ >> 63) != 0;  // r << 1 would pass 2^128: it is above b
      const std::uint64_t bit = (i >= 64 ? a.hi_ >> (i - 64) : a.lo_ >> i) & 1;
      r = Of((r.hi_ << 1) | (r.lo_ >> 63), (r.lo_ << 1) | bit);
      if (carry || r >= b) {
        r = r - b;
        if (i >= 64) {
          q.hi_ |= std::uint64_t{1} << (i - 64);
        } else {
          q.lo_ |= std::uint64_t{1} << i;
        }
      }
    }
    if (remainder) *remainder = r;
    return q;
  }

  std::uint64_t hi_ = 0, lo_ = 0;
};
#endif

constexpr U128 Wide(std::uint64_t hi, std::uint64_t lo) { return (U128{hi} << 64) | lo; }
constexpr std::uint64_t High(U128 x) { return static_cast<std::uint64_t>(x >> 64); }
constexpr std::uint64_t Low(U128 x) { return static_cast<std::uint64_t>(x); }

// The full product of two 64-bit values, and a 128-bit value divided by a small divisor
// (below 2^32), truncated. 64-bit processors multiply with one instruction and their
// division routines take a 64-bit divisor in two steps; WebAssembly has neither, and its
// library's 128-bit multiplication and division are slow calls, so there the work is done
// in 32-bit pieces, which give the same results (every build's tests check the pieces against
// the 128-bit operations: ProductInPieces, QuotientInPieces).
U128 ProductOfPieces(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return Wide(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
              (middle << 32) | (p00 & 0xFFFFFFFF));
}
U128 QuotientOfPieces(U128 x, std::uint32_t divisor) {
  // Long division by 32-bit digits: each remainder is below the divisor, so each partial
  // dividend fits in 64 bits.
  const std::uint64_t high = High(x), low = Low(x);
  const std::uint64_t q3 = high / divisor;
  std::uint64_t r = high % divisor;
  const std::uint64_t n1 = (r << 32) | (low >> 32);
  const std::uint64_t q1 = n1 / divisor;
  r = n1 % divisor;
  const std::uint64_t q0 = ((r << 32) | (low & 0xFFFFFFFF)) / divisor;
  return Wide(q3, (q1 << 32) | q0);
}
#if defined(__wasm__)
U128 Product64(std::uint64_t a, std::uint64_t b) { return ProductOfPieces(a, b); }
U128 DivideBySmall(U128 x, std::uint32_t divisor) { return QuotientOfPieces(x, divisor); }
#else
U128 Product64(std::uint64_t a, std::uint64_t b) { return U128{a} * b; }
U128 DivideBySmall(U128 x, std::uint32_t divisor) { return x / divisor; }
#endif

// A double's bits and back, copied (the WebAssembly build's standard library has no
// std::bit_cast yet).
std::uint64_t BitsOfDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
double DoubleOfBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Number of bits up to the highest one set (0 for 0).
int BitWidth(U128 x) {
  return High(x) != 0 ? 128 - std::countl_zero(High(x)) : 64 - std::countl_zero(Low(x));
}

// x >> n for any n >= 0, with every bit shifted out ORed into bit 0 (a "sticky" bit), so that a
// later rounding still sees that the value was not exact.
U128 ShiftRightSticky(U128 x, int n) {
  if (n <= 0) return x;
  if (n >= 128) return x != 0 ? 1 : 0;
  const U128 lost = x & ((U128{1} << n) - 1);
  return (x >> n) | (lost != 0 ? 1 : 0);
}

// ---- operands --------------------------------------------------------------------------------

constexpr int kExtendedMaxBiased = 0x7FFE;
// Exponent of the last significand bit of the smallest normal and of every denormal.
constexpr int kExtendedMinLsb = 1 - SoftExtended::kBias - 63;  // -16445
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

enum class Class { kZero, kFinite, kInfinity, kQuietNaN, kSignalingNaN, kUnsupported };

// An operand taken apart. A finite value is significand * 2^exponent; its significand need not
// have the integer bit set (denormals).
struct Operand {
  Class kind;
  bool sign;
  int exponent;
  std::uint64_t significand;
};

Operand Unpack(SoftExtended x) {
  const int biased = x.biased_exponent();
  const std::uint64_t s = x.significand;
  const bool sign = x.sign();
  if (biased == SoftExtended::kExponentMask) {
    if ((s & kIntegerBit) == 0) return {Class::kUnsupported, sign, 0, s};  // pseudo-inf/NaN
    if ((s << 1) == 0) return {Class::kInfinity, sign, 0, s};
    return {(s & kQuietBit) != 0 ? Class::kQuietNaN : Class::kSignalingNaN, sign, 0, s};
  }
  if (biased == 0) {
    // Denormals and pseudo-denormals (integer bit set) alike: the integer bit weighs 2^-16382.
    if (s == 0) return {Class::kZero, sign, 0, 0};
    return {Class::kFinite, sign, kExtendedMinLsb, s};
  }
  if ((s & kIntegerBit) == 0) return {Class::kUnsupported, sign, 0, s};  // unnormal
  return {Class::kFinite, sign, biased - SoftExtended::kBias - 63, s};
}

bool IsNaN(Class c) { return c == Class::kQuietNaN || c == Class::kSignalingNaN; }

SoftExtended Make(bool sign, int biased, std::uint64_t significand) {
  return {static_cast<std::uint16_t>((sign ? SoftExtended::kSignBit : 0) | biased), significand};
}
SoftExtended Zero(bool sign) { return Make(sign, 0, 0); }
SoftExtended Infinity(bool sign) { return Make(sign, SoftExtended::kExponentMask, kIntegerBit); }

void Raise(SoftFlags* flags, SoftFlags condition) {
  if (flags) *flags |= condition;
}

SoftExtended Invalid(SoftFlags* flags) {
  Raise(flags, kSoftInvalid);
  return SoftIndefinite();
}

SoftExtended Quieted(SoftExtended nan) {
  nan.significand |= kQuietBit;
  return nan;
}

// The result of an operation with a NaN operand (at least one of a, b is a NaN; b may be
// absent): a signalling NaN raises the invalid condition; of two NaNs a quiet one wins over a
// signalling one, between two of the same kind the larger significand, and between two that
// differ only in sign the positive one.
SoftExtended PropagateNaN(SoftExtended a, const Operand& ua, SoftExtended b, const Operand& ub,
                          SoftFlags* flags) {
  if (ua.kind == Class::kSignalingNaN || ub.kind == Class::kSignalingNaN) Raise(flags, kSoftInvalid);
  if (!IsNaN(ub.kind)) return Quieted(a);
  if (!IsNaN(ua.kind)) return Quieted(b);
  if (ua.kind != ub.kind) return ua.kind == Class::kQuietNaN ? a : b;
  if (a.significand != b.significand) return Quieted(a.significand > b.significand ? a : b);
  return Quieted(a.sign() ? b : a);
}

// ---- rounding ------------------------------------------------------------------------------

// A value rounded to `precision` bits: significand * 2^lsb.
struct Rounded {
  std::uint64_t significand;
  int lsb;
};

// Rounds m * 2^e (m > 0) to nearest, ties to even, keeping `precision` (<= 64) bits but no bit
// below 2^min_lsb (denormals). Bit 0 of m may be a sticky bit; it must then lie at least two
// bits below the rounding position, which every caller's layout ensures.
Rounded RoundToFormat(U128 m, int e, int precision, int min_lsb) {
  const int top = BitWidth(m) - 1 + e;
  const int lsb = std::max(top - (precision - 1), min_lsb);
  const int shift = lsb - e;
  if (shift <= 0) return {Low(m << -shift), lsb};  // exact
  U128 q, rest, half;
  if (shift >= 129) {
    return {0, lsb};  // m < 2^128 <= half an ulp
  } else if (shift == 128) {
    q = 0, rest = m, half = U128{1} << 127;
  } else {
    q = m >> shift, rest = m & ((U128{1} << shift) - 1), half = U128{1} << (shift - 1);
  }
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (q >> precision != 0) return {Low(q >> 1), lsb + 1};  // carried into a new top bit
  return {Low(q), lsb};
}

// m * 2^e (m > 0, see RoundToFormat for a sticky bit 0) rounded to the extended format.
SoftExtended Pack(bool sign, U128 m, int e) {
  const Rounded r = RoundToFormat(m, e, 64, kExtendedMinLsb);
  if (r.significand == 0) return Zero(sign);
  if ((r.significand & kIntegerBit) == 0) return Make(sign, 0, r.significand);  // denormal
  const int biased = r.lsb + 63 + SoftExtended::kBias;
  if (biased > kExtendedMaxBiased) return Infinity(sign);
  return Make(sign, biased, r.significand);
}

// A finite operand's significand shifted up to set its integer bit, and its exponent to match.
std::pair<std::uint64_t, int> Normalized(const Operand& x) {
  const int lead = std::countl_zero(x.significand);
  return {x.significand << lead, x.exponent - lead};
}

// Floor of the square root of r, with r in [2^126, 2^128).
std::uint64_t IntegerSqrt(U128 r) {
  const double estimate =
      std::sqrt(static_cast<double>(High(r)) * 0x1p64 + static_cast<double>(Low(r)));
  std::uint64_t s = estimate >= 0x1p64 ? UINT64_MAX : static_cast<std::uint64_t>(estimate);
  // One Newton step from 50-odd correct bits leaves s within one or two of the root.
  const U128 next = (U128{s} + r / s) >> 1;
  s = High(next) != 0 ? UINT64_MAX : Low(next);
  while (U128{s} * s > r) --s;
  while (s != UINT64_MAX && U128{s + 1} * (s + 1) <= r) ++s;
  return s;
}

// ---- the sine --------------------------------------------------------------------------------

// The high and low halves of the 256-bit product a * b.
struct Product256 {
  U128 high, low;
};
Product256 Multiply(U128 a, U128 b) {
  const U128 mask = ~std::uint64_t{0};
  const std::uint64_t a0 = Low(a), a1 = High(a), b0 = Low(b), b1 = High(b);
  const U128 p00 = Product64(a0, b0), p01 = Product64(a0, b1), p10 = Product64(a1, b0),
             p11 = Product64(a1, b1);
  const U128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);  // below 3 * 2^64
  return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | (p00 & mask)};
}

// The 68-bit pi the x87 reduces by, p = kReductionPi * 2^-66, and pi itself to 128 bits,
// pi = kPi128 * 2^-126 (truncated).
constexpr U128 kReductionPi = Wide(0xC, 0x90FDAA22168C234C);
constexpr U128 kPi128 = Wide(0xC90FDAA22168C234, 0xC4C6628B80DC1CD1);

// A positive value mantissa * 2^exponent with a 128-bit mantissa whose top bit is set; the
// working format of the sine, about 120 correct bits after its few truncated steps.
struct Wide128 {
  U128 mantissa;
  int exponent;
};

// numerator / kReductionPi * 2^-shift, numerator > 0, truncated to 128 bits.
Wide128 DivideByReductionPi(U128 numerator, int shift) {
  U128 q = numerator / kReductionPi, r = numerator % kReductionPi;
  int exponent = -shift;
  // Bring in 57 quotient bits at a time: r < 2^68, so r << 57 stays below 2^125.
  while (BitWidth(q) < 128) {
    const int n = std::min(57, 128 - BitWidth(q));
    q = (q << n) | ((r << n) / kReductionPi);
    r = (r << n) % kReductionPi;
    exponent -= n;
  }
  return {q, exponent};
}

// Fixed point in [0, 1]: value * 2^-127.
constexpr int kFixedBits = 127;
constexpr U128 kFixedOne = U128{1} << kFixedBits;
U128 MultiplyFixed(U128 a, U128 b) {
  const Product256 p = Multiply(a, b);
  return (p.high << (128 - kFixedBits)) | (p.low >> kFixedBits);
}

// 1 - y/(k(k+1)) (1 - y/((k+2)(k+3)) (1 - ...)) for the sine (k = 2) and cosine (k = 1)
// series, y = theta^2 <= (pi/4)^2 in fixed point. Twenty terms reach below 2^-150.
constexpr int kSeriesTerms = 20;
constexpr std::uint32_t SeriesDivisor(int n, int k) {
  return static_cast<std::uint32_t>((2 * n + k - 2) * (2 * n + k - 1));
}
U128 SeriesFactorInFull(U128 y, int k) {
  U128 t = kFixedOne;
  for (int n = kSeriesTerms; n >= 1; --n) {
    t = kFixedOne - DivideBySmall(MultiplyFixed(y, t), SeriesDivisor(n, k));
  }
  return t;
}

// The same steps, bit for bit, for y < 2^64 (theta below about 2^-31.5: the arguments next to
// a multiple of pi / 2, where the figure's levels call for the exact sine most often). With
// t = 1 - u (u in units of 2^-127), y t truncated is y - ceil(y u 2^-127), and that ceiling is
// 1 for every u > 0, as 0 < y u <= y^2 / 2 < 2^127 (u <= y / 2: every divisor is at least 2).
// So each step is one 64-bit division, without the 256-bit product.
U128 SeriesFactor(U128 y, int k) {
  if (High(y) != 0) return SeriesFactorInFull(y, k);
  const std::uint64_t small_y = Low(y);
  std::uint64_t u = 0;
  for (int n = kSeriesTerms; n >= 1; --n) {
    u = (small_y - (u != 0 ? 1 : 0)) / SeriesDivisor(n, k);
  }
  return kFixedOne - u;
}

// The angle the sine is taken of, for x = numerator / kReductionPi * 2^-shift in [0, 1/4]:
// pi * x, or (`radians`) p * x = numerator * 2^(-66 - shift), the reduced argument itself.
// Then sin(angle) (or cos(angle) when `cosine`), as a value for Pack: mantissa * 2^exponent.
Wide128 SinOrCosOfPiTimes(U128 numerator, int shift, bool cosine, bool radians) {
  U128 y = 0;
  Wide128 theta{0, 0};
  if (numerator != 0 && radians) {
    const int lead = 128 - BitWidth(numerator);
    theta = {numerator << lead, -66 - shift - lead};
  } else if (numerator != 0) {
    const Wide128 x = DivideByReductionPi(numerator, shift);
    const Product256 t = Multiply(x.mantissa, kPi128);
    // theta = t.high * 2^(x.exponent + 2); normalize to a top bit at 127.
    const int lead = 128 - BitWidth(t.high);
    const U128 mantissa = lead == 0 ? t.high : (t.high << lead) | (t.low >> (128 - lead));
    theta = {mantissa, x.exponent + 2 - lead};
  }
  if (numerator != 0) {
    // y = theta^2 in fixed point: the product's bits from 2^(-127 - 2 exponent) up.
    const Product256 sq = Multiply(theta.mantissa, theta.mantissa);
    const int drop = -kFixedBits - 2 * theta.exponent;  // bits of sq below the fixed point
    if (drop < 256) {
      y = drop >= 128 ? sq.high >> (drop - 128)
                      : (sq.high << (128 - drop)) | (sq.low >> drop);
    }
  }
  if (cosine) return {SeriesFactor(y, 1), -kFixedBits};
  const Product256 r = Multiply(theta.mantissa, SeriesFactor(y, 2));
  return {r.high, theta.exponent + 128 - kFixedBits};
}

SoftExtended AddSigned(SoftExtended a, SoftExtended b, bool negate_b, SoftFlags* flags) {
  const Operand ua = Unpack(a), ub = Unpack(b);
  if (ua.kind == Class::kUnsupported || ub.kind == Class::kUnsupported) return Invalid(flags);
  if (IsNaN(ua.kind) || IsNaN(ub.kind)) return PropagateNaN(a, ua, b, ub, flags);
  const bool sa = ua.sign, sb = ub.sign != negate_b;
  if (ua.kind == Class::kInfinity || ub.kind == Class::kInfinity) {
    if (ua.kind == Class::kInfinity && ub.kind == Class::kInfinity && sa != sb) {
      return Invalid(flags);
    }
    return Infinity(ua.kind == Class::kInfinity ? sa : sb);
  }
  if (ua.kind == Class::kZero && ub.kind == Class::kZero) return Zero(sa && sb);
  if (ub.kind == Class::kZero) return Pack(sa, ua.significand, ua.exponent);
  if (ua.kind == Class::kZero) return Pack(sb, ub.significand, ub.exponent);
  // Both finite and nonzero. Line the smaller exponent up under the larger, with 62 bits below
  // the significands for guard bits: beyond those, what is shifted out only matters as a
  // sticky bit.
  Operand big = ua, small = ub;
  bool big_sign = sa, small_sign = sb;
  if (big.exponent < small.exponent) {
    std::swap(big, small);
    std::swap(big_sign, small_sign);
  }
  const U128 mb = U128{big.significand} << 62;
  const U128 ms = ShiftRightSticky(U128{small.significand} << 62, big.exponent - small.exponent);
  const int e = big.exponent - 62;
  if (big_sign == small_sign) return Pack(big_sign, mb + ms, e);
  if (mb == ms) return Zero(false);  // an exact zero difference is +0 when rounding to nearest
  return mb > ms ? Pack(big_sign, mb - ms, e) : Pack(small_sign, ms - mb, e);
}

// The integer part of x and whether the discarded fraction was above, at or below one half.
// Returns false for values whose integer part does not fit 64 bits.
struct IntegerParts {
  std::uint64_t magnitude;
  int fraction_vs_half;  // -1 below (including none), 0 exactly one half, 1 above
};
bool SplitInteger(const Operand& x, IntegerParts& out) {
  if (x.kind == Class::kZero) {
    out = {0, -1};
    return true;
  }
  if (x.exponent >= 0) {
    if (std::bit_width(x.significand) + x.exponent > 64) return false;
    out = {x.significand << x.exponent, -1};
    return true;
  }
  const U128 m = ShiftRightSticky(U128{x.significand} << 64, -x.exponent);
  const std::uint64_t fraction = Low(m), half = std::uint64_t{1} << 63;
  out = {High(m), fraction > half ? 1 : (fraction == half ? 0 : -1)};
  return true;
}

std::int64_t ToInt64(SoftExtended x, bool round_to_even, SoftFlags* flags) {
  const Operand ux = Unpack(x);
  IntegerParts parts{};
  if ((ux.kind == Class::kFinite || ux.kind == Class::kZero) && SplitInteger(ux, parts)) {
    std::uint64_t magnitude = parts.magnitude;
    if (round_to_even &&
        (parts.fraction_vs_half > 0 || (parts.fraction_vs_half == 0 && (magnitude & 1) != 0))) {
      ++magnitude;  // cannot wrap: a 64-bit integer part with a fraction is below 2^63
    }
    const std::uint64_t limit = (std::uint64_t{1} << 63) - (ux.sign ? 0 : 1);
    if (magnitude <= limit) {
      return ux.sign ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }
  }
  Raise(flags, kSoftInvalid);
  return kSoftIntegerIndefinite;
}

enum class Order { kLess, kEqual, kGreater, kUnordered };

Order Compare(SoftExtended a, SoftExtended b, bool quiet, SoftFlags* flags) {
  const Operand ua = Unpack(a), ub = Unpack(b);
  if (ua.kind == Class::kUnsupported || ub.kind == Class::kUnsupported ||
      ua.kind == Class::kSignalingNaN || ub.kind == Class::kSignalingNaN) {
    Raise(flags, kSoftInvalid);
    return Order::kUnordered;
  }
  if (IsNaN(ua.kind) || IsNaN(ub.kind)) {
    if (!quiet) Raise(flags, kSoftInvalid);
    return Order::kUnordered;
  }
  const bool za = ua.kind == Class::kZero, zb = ub.kind == Class::kZero;
  if (za && zb) return Order::kEqual;
  // Magnitudes order as (effective exponent, significand): a denormal's effective exponent is
  // that of the smallest normal, and its significand lies below every normal one.
  const auto key = [](SoftExtended x) {
    return std::pair<int, std::uint64_t>{std::max(x.biased_exponent(), 1), x.significand};
  };
  const bool na = !za && ua.sign, nb = !zb && ub.sign;  // strictly negative
  if (na != nb) return na ? Order::kLess : Order::kGreater;
  const auto ka = za ? std::pair<int, std::uint64_t>{0, 0} : key(a);
  const auto kb = zb ? std::pair<int, std::uint64_t>{0, 0} : key(b);
  if (ka == kb) return Order::kEqual;
  return (ka < kb) != na ? Order::kLess : Order::kGreater;
}

}  // namespace

// ---- public functions ----------------------------------------------------------------------

SoftExtended SoftExtended::FromBytes(const std::array<std::uint8_t, 10>& bytes) {
  SoftExtended x;
  for (int i = 7; i >= 0; --i) x.significand = (x.significand << 8) | bytes[i];
  x.sign_exponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  return x;
}

std::array<std::uint8_t, 10> SoftExtended::Bytes() const {
  std::array<std::uint8_t, 10> bytes{};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  bytes[8] = static_cast<std::uint8_t>(sign_exponent);
  bytes[9] = static_cast<std::uint8_t>(sign_exponent >> 8);
  return bytes;
}

SoftExtended SoftIndefinite() { return Make(true, SoftExtended::kExponentMask, kIntegerBit | kQuietBit); }

SoftExtended SoftFromInt64(std::int64_t value) {
  if (value == 0) return Zero(false);
  const bool sign = value < 0;
  const std::uint64_t magnitude =
      sign ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int lead = std::countl_zero(magnitude);
  return Make(sign, SoftExtended::kBias + 63 - lead, magnitude << lead);
}

SoftExtended SoftFromInt32(std::int32_t value) { return SoftFromInt64(value); }

SoftExtended SoftFromDouble(double value, SoftFlags* flags) {
  const auto bits = BitsOfDouble(value);
  const bool sign = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction == 0) return Infinity(sign);
    if ((fraction >> 51) == 0) Raise(flags, kSoftInvalid);  // signalling
    return Make(sign, SoftExtended::kExponentMask, kIntegerBit | kQuietBit | (fraction << 11));
  }
  if (biased == 0) {
    if (fraction == 0) return Zero(sign);
    return Pack(sign, fraction, -1074);  // a double denormal is a normal extended value
  }
  return Make(sign, biased - 1023 + SoftExtended::kBias, kIntegerBit | (fraction << 11));
}

double SoftToDouble(SoftExtended x, SoftFlags* flags) {
  const Operand ux = Unpack(x);
  const std::uint64_t sign = ux.sign ? std::uint64_t{1} << 63 : 0;
  const std::uint64_t exponent_mask = std::uint64_t{0x7FF} << 52;
  const std::uint64_t quiet = std::uint64_t{1} << 51;
  std::uint64_t bits = 0;
  switch (ux.kind) {
    case Class::kUnsupported:
      Raise(flags, kSoftInvalid);
      bits = (std::uint64_t{1} << 63) | exponent_mask | quiet;  // the double default NaN
      break;
    case Class::kSignalingNaN:
      Raise(flags, kSoftInvalid);
      [[fallthrough]];
    case Class::kQuietNaN:
      bits = sign | exponent_mask | quiet | ((ux.significand >> 11) & (quiet * 2 - 1));
      break;
    case Class::kInfinity:
      bits = sign | exponent_mask;
      break;
    case Class::kZero:
      bits = sign;
      break;
    case Class::kFinite: {
      const Rounded r = RoundToFormat(ux.significand, ux.exponent, 53, -1074);
      const std::uint64_t hidden = std::uint64_t{1} << 52;
      if ((r.significand & hidden) == 0) {
        bits = sign | r.significand;  // denormal or zero
      } else if (r.lsb + 52 + 1023 >= 0x7FF) {
        bits = sign | exponent_mask;  // overflow
      } else {
        bits = sign | (static_cast<std::uint64_t>(r.lsb + 52 + 1023) << 52) |
               (r.significand & (hidden - 1));
      }
      break;
    }
  }
  return DoubleOfBits(bits);
}

SoftExtended SoftAdd(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  return AddSigned(a, b, false, flags);
}

SoftExtended SoftSub(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  return AddSigned(a, b, true, flags);
}

SoftExtended SoftMul(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  const Operand ua = Unpack(a), ub = Unpack(b);
  if (ua.kind == Class::kUnsupported || ub.kind == Class::kUnsupported) return Invalid(flags);
  if (IsNaN(ua.kind) || IsNaN(ub.kind)) return PropagateNaN(a, ua, b, ub, flags);
  const bool sign = ua.sign != ub.sign;
  const bool ia = ua.kind == Class::kInfinity, ib = ub.kind == Class::kInfinity;
  const bool za = ua.kind == Class::kZero, zb = ub.kind == Class::kZero;
  if ((ia && zb) || (za && ib)) return Invalid(flags);
  if (ia || ib) return Infinity(sign);
  if (za || zb) return Zero(sign);
  return Pack(sign, Product64(ua.significand, ub.significand), ua.exponent + ub.exponent);
}

SoftExtended SoftDiv(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  const Operand ua = Unpack(a), ub = Unpack(b);
  if (ua.kind == Class::kUnsupported || ub.kind == Class::kUnsupported) return Invalid(flags);
  if (IsNaN(ua.kind) || IsNaN(ub.kind)) return PropagateNaN(a, ua, b, ub, flags);
  const bool sign = ua.sign != ub.sign;
  const bool ia = ua.kind == Class::kInfinity, ib = ub.kind == Class::kInfinity;
  const bool za = ua.kind == Class::kZero, zb = ub.kind == Class::kZero;
  if ((ia && ib) || (za && zb)) return Invalid(flags);
  if (ia) return Infinity(sign);
  if (ib || za) return Zero(sign);
  if (zb) {
    Raise(flags, kSoftZeroDivide);
    return Infinity(sign);
  }
  // With both significands normalized the first quotient has 64 or 65 bits; a second division
  // of the remainder gives 64 more, of which 62 are kept and the rest go into a sticky bit.
  const auto [na, ea] = Normalized(ua);
  const auto [nb, eb] = Normalized(ub);
  const U128 dividend = U128{na} << 64;
  const U128 q1 = dividend / nb;
  const U128 r1 = dividend % nb;
  const U128 q2 = (r1 << 64) / nb;
  const U128 r2 = (r1 << 64) % nb;
  const bool sticky = (q2 & 3) != 0 || r2 != 0;
  return Pack(sign, (q1 << 62) | (q2 >> 2) | (sticky ? 1 : 0), ea - eb - 64 - 62);
}

SoftExtended SoftSqrt(SoftExtended x, SoftFlags* flags) {
  const Operand ux = Unpack(x);
  if (ux.kind == Class::kUnsupported) return Invalid(flags);
  if (IsNaN(ux.kind)) return PropagateNaN(x, ux, x, {Class::kZero, false, 0, 0}, flags);
  if (ux.kind == Class::kZero) return x;  // sqrt(-0) is -0
  if (ux.sign) return Invalid(flags);
  if (ux.kind == Class::kInfinity) return x;
  // s * 2^e = (s * 2^k) * 2^(e - k) with k in {63, 64} making e - k even: the root of
  // s * 2^k in [2^126, 2^128) has exactly 64 bits, and the remainder tells the rest. A root of
  // an integer is never exactly halfway between two integers, so a remainder above the root
  // means above one half.
  const auto [s, e] = Normalized(ux);
  const int k = ((e - 64) % 2 == 0) ? 64 : 63;
  const U128 radicand = U128{s} << k;
  const std::uint64_t root = IntegerSqrt(radicand);
  const U128 remainder = radicand - U128{root} * root;
  const unsigned below = remainder > root ? 3 : (remainder != 0 ? 1 : 0);
  return Pack(false, (U128{root} << 2) | below, (e - k) / 2 - 2);
}

SoftExtended SoftNeg(SoftExtended x) {
  x.sign_exponent ^= SoftExtended::kSignBit;
  return x;
}

SoftExtended SoftAbs(SoftExtended x) {
  x.sign_exponent &= SoftExtended::kExponentMask;
  return x;
}

namespace {

// One step away from zero or towards it, for a finite x (a pseudo-denormal counts as the
// denormal of its value).
SoftExtended StepMagnitude(SoftExtended x, bool away) {
  const std::uint16_t sign = x.sign_exponent & SoftExtended::kSignBit;
  int exponent = x.biased_exponent();
  std::uint64_t significand = x.significand;
  if (exponent == 0 && (significand & kIntegerBit)) exponent = 1;  // pseudo-denormal
  if (away) {
    if (significand == ~std::uint64_t{0}) {
      significand = kIntegerBit;
      ++exponent;  // 0x7FFF with the integer bit alone: infinity
    } else {
      ++significand;
      if (exponent == 0 && (significand & kIntegerBit)) exponent = 1;  // the smallest normal
    }
  } else if (exponent >= 1 && significand == kIntegerBit) {
    // The smallest significand of a binade: down to the largest of the binade below.
    significand = exponent == 1 ? kIntegerBit - 1 : ~std::uint64_t{0};
    --exponent;
  } else {
    --significand;  // a denormal reaching 0 is zero, of x's sign
  }
  return {static_cast<std::uint16_t>(sign | exponent), significand};
}

bool IsNaNOrInfinityBits(SoftExtended x) { return x.biased_exponent() == SoftExtended::kExponentMask; }
bool IsZeroBits(SoftExtended x) { return x.biased_exponent() == 0 && x.significand == 0; }

}  // namespace

SoftExtended SoftNextUp(SoftExtended x) {
  if (IsNaNOrInfinityBits(x)) return x;
  if (IsZeroBits(x)) return {0, 1};
  return StepMagnitude(x, !x.sign());
}

SoftExtended SoftNextDown(SoftExtended x) {
  if (IsNaNOrInfinityBits(x)) return x;
  if (IsZeroBits(x)) return {SoftExtended::kSignBit, 1};
  return StepMagnitude(x, x.sign());
}

std::int64_t SoftRoundToInt64(SoftExtended x, SoftFlags* flags) { return ToInt64(x, true, flags); }

std::int64_t SoftTruncToInt64(SoftExtended x, SoftFlags* flags) { return ToInt64(x, false, flags); }

namespace {

SoftExtended Sine(SoftExtended x, bool radians, SoftFlags* flags) {
  const Operand ux = Unpack(x);
  if (ux.kind == Class::kUnsupported || ux.kind == Class::kInfinity) return Invalid(flags);
  if (IsNaN(ux.kind)) return PropagateNaN(x, ux, x, {Class::kZero, false, 0, 0}, flags);
  if (ux.kind == Class::kZero) return x;
  auto [s, e] = Normalized(ux);
  if (e >= 0) return x;  // |x| >= 2^63: out of the instruction's range, left as it is
  // |x| / p = s * 2^j / kReductionPi with j = e + 66. Odd symmetry takes care of the sign.
  bool negative = ux.sign;
  const int j = e + 66;
  U128 numerator = s;
  int shift = 0;
  bool cosine = false;
  if (j < 0) {
    shift = -j;  // |x| < p / 16: no reduction
  } else {
    // Whole periods, 2p each, drop out exactly: s * 2^j mod 2 kReductionPi, in steps that keep
    // the shifted remainder below 2^128.
    const U128 period = 2 * kReductionPi;
    numerator %= period;
    for (int left = j; left > 0;) {
      const int n = std::min(left, 57);
      numerator = (numerator << n) % period;
      left -= n;
    }
    // x / p = r in [0, 2) as numerator / kReductionPi. sin(pi r) = -sin(pi (r - 1)), and
    // = sin(pi (1 - r)); past 1/4, sin(pi r) = cos(pi (1/2 - r)).
    if (numerator >= kReductionPi) {
      numerator -= kReductionPi;
      negative = !negative;
    }
    if (2 * numerator > kReductionPi) numerator = kReductionPi - numerator;
    if (4 * numerator > kReductionPi) {
      numerator = kReductionPi - 2 * numerator;  // 1/2 - r = this / (2 kReductionPi)
      shift = 1;
      cosine = true;
    }
  }
  if (numerator == 0 && !cosine) return Zero(negative);  // not reached: p's multiples need 66 bits
  const Wide128 r = SinOrCosOfPiTimes(numerator, shift, cosine, radians);
  // The evaluation is not exact (nor is the sine of a nonzero argument, but for +-1): a sticky
  // bit keeps a value just above a tie from being rounded as one.
  return Pack(negative, r.mantissa | 1, r.exponent);
}

}  // namespace

SoftExtended SoftSin(SoftExtended x, SoftFlags* flags) { return Sine(x, false, flags); }

SoftExtended SoftSinOfReducedArgument(SoftExtended x, SoftFlags* flags) {
  return Sine(x, true, flags);
}

bool SoftLess(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  return Compare(a, b, false, flags) == Order::kLess;
}

bool SoftLessEqual(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  const Order order = Compare(a, b, false, flags);
  return order == Order::kLess || order == Order::kEqual;
}

bool SoftEqual(SoftExtended a, SoftExtended b, SoftFlags* flags) {
  return Compare(a, b, true, flags) == Order::kEqual;
}

U128Halves ProductInPieces(std::uint64_t a, std::uint64_t b) {
  const U128 p = ProductOfPieces(a, b);
  return {High(p), Low(p)};
}

U128Halves QuotientInPieces(U128Halves x, std::uint32_t divisor) {
  const U128 q = QuotientOfPieces(Wide(x.high, x.low), divisor);
  return {High(q), Low(q)};
}

U128Halves SineSeriesFactor(U128Halves y, int k, bool in_full) {
  const U128 wide = Wide(y.high, y.low);
  const U128 t = in_full ? SeriesFactorInFull(wide, k) : SeriesFactor(wide, k);
  return {High(t), Low(t)};
}

}  // namespace gratings
