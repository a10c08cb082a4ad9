// The figure's extended arithmetic in software, the same on every processor.
//
// Contract. A SoftExtended holds the ten bytes of the x87 80-bit format: sign, 15-bit biased
// exponent (bias 16383) and a 64-bit significand whose integer bit is explicit. Every function
// below gives, bit for bit, the result the x87 unit gives for the same operands under control
// word 0x037F (64-bit precision, round to nearest with ties to even, all exceptions masked):
// correctly rounded results, denormal results where the exact result is that small, +-infinity
// on overflow, signed zeros, NaN operands passed on quieted, and the unit's default NaN
// ("real indefinite": sign 1, exponent 0x7FFF, significand 0xC000000000000000) for an invalid
// operation. Encodings the unit refuses as operands (an exponent other than 0 with a clear
// integer bit: unnormals, pseudo-infinities, pseudo-NaNs) are invalid operands there and here;
// pseudo-denormals (exponent 0, integer bit set) are accepted for their value.
//
// Of the conditions the unit records in its status word, two are reported, with the same bits:
// invalid operation (IE, 0x01) and division by zero (ZE, 0x04). A function given a SoftFlags
// pointer ORs in the conditions it raised, so the flags accumulate as the status word does.
// Denormal operand, overflow, underflow and precision conditions are not reported.
#ifndef GRATINGS_FIGURE_SOFTWARE_EXTENDED_H_
#define GRATINGS_FIGURE_SOFTWARE_EXTENDED_H_

#include <array>
#include <cstdint>

namespace gratings {

using SoftFlags = std::uint8_t;
inline constexpr SoftFlags kSoftInvalid = 0x01;     // the x87 status word's IE bit
inline constexpr SoftFlags kSoftZeroDivide = 0x04;  // and its ZE bit

struct SoftExtended {
  std::uint16_t sign_exponent = 0;  // bit 15 the sign, bits 0..14 the biased exponent
  std::uint64_t significand = 0;    // bit 63 the integer bit

  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr int kBias = 16383;

  // The ten bytes of the format, least significant first (the x87's memory order).
  static SoftExtended FromBytes(const std::array<std::uint8_t, 10>& bytes);
  std::array<std::uint8_t, 10> Bytes() const;

  bool sign() const { return (sign_exponent & kSignBit) != 0; }
  int biased_exponent() const { return sign_exponent & kExponentMask; }

  friend bool operator==(const SoftExtended&, const SoftExtended&) = default;  // bits, not values
};

// The default NaN the unit returns for an invalid operation.
SoftExtended SoftIndefinite();
// The integer the unit stores for an invalid conversion (NaN, infinity, out of range).
inline constexpr std::int64_t kSoftIntegerIndefinite = INT64_MIN;

// Exact conversions (fild).
SoftExtended SoftFromInt32(std::int32_t value);
SoftExtended SoftFromInt64(std::int64_t value);

// Exact conversion from an IEEE double (fld of a 64-bit operand): a signalling NaN is quieted
// and raises the invalid condition.
SoftExtended SoftFromDouble(double value, SoftFlags* flags = nullptr);
// Rounding to the nearest double, ties to even (fstp of a 64-bit operand): overflow gives
// infinity, tiny values double denormals; NaNs keep their top significand bits, quieted.
double SoftToDouble(SoftExtended x, SoftFlags* flags = nullptr);

SoftExtended SoftAdd(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);
SoftExtended SoftSub(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);  // a - b
SoftExtended SoftMul(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);
SoftExtended SoftDiv(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);  // a / b
SoftExtended SoftSqrt(SoftExtended x, SoftFlags* flags = nullptr);

// Sign changes (fchs, fabs): only the sign bit changes, whatever the operand; nothing raised.
SoftExtended SoftNeg(SoftExtended x);
SoftExtended SoftAbs(SoftExtended x);

// The next value of the format above x (toward +infinity) and below it (toward -infinity):
// the neighbours a value one unit in the last place away can take. Zero steps to the smallest
// denormal of either sign; the largest finite value steps to infinity; an infinity or a NaN is
// returned unchanged. Nothing is raised.
SoftExtended SoftNextUp(SoftExtended x);
SoftExtended SoftNextDown(SoftExtended x);

// To a 64-bit integer, rounding ties to even (fistp) or toward zero (fisttp). A NaN, an
// infinity or a result outside the int64 range is invalid and gives kSoftIntegerIndefinite.
std::int64_t SoftRoundToInt64(SoftExtended x, SoftFlags* flags = nullptr);
std::int64_t SoftTruncToInt64(SoftExtended x, SoftFlags* flags = nullptr);

// The sine as the x87 sine instruction defines it: the instruction reduces its argument by a
// 68-bit approximation of pi, p = 0xC90FDAA22168C234C * 2^-66, so the function it approximates
// is sin(x * pi / p), whose period is 2p. This returns that function correctly rounded (from a
// 128-bit evaluation) for |x| < 2^63. As the instruction does, it returns a larger |x|
// unchanged and raises nothing, returns +-0 for +-0, and is invalid for an infinity. The
// instruction's own last bit is not always correctly rounded, so it can differ from this in
// the last place.
SoftExtended SoftSin(SoftExtended x, SoftFlags* flags = nullptr);
// Another account of the instruction: x reduced by p as above (odd multiples of p flip the
// sign, the reduced argument r is folded into [0, p/2]), then the sine of r itself in radians,
// or the cosine of p/2 - r past p/4, correctly rounded. The same special cases as SoftSin.
SoftExtended SoftSinOfReducedArgument(SoftExtended x, SoftFlags* flags = nullptr);

// Comparisons; -0 equals +0, and a NaN is unordered (every comparison false). Less and
// LessEqual are the ordered comparisons (fcomi): any NaN operand raises the invalid condition.
// Equal is the quiet one (fucomi): only a signalling NaN does. An encoding the unit refuses
// raises it in all three.
bool SoftLess(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);
bool SoftLessEqual(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);
bool SoftEqual(SoftExtended a, SoftExtended b, SoftFlags* flags = nullptr);

// End of public API. Test-only declarations follow: they let every build's tests check the
// 32-bit-piece arithmetic that the WebAssembly build uses for its 128-bit steps and the sine's
// short series steps, and nothing else uses them.

// A 128-bit value as its two halves.
struct U128Halves {
  std::uint64_t high, low;
  friend bool operator==(const U128Halves&, const U128Halves&) = default;
};
// a * b in full; x / divisor truncated, for 0 < divisor < 2^32.
U128Halves ProductInPieces(std::uint64_t a, std::uint64_t b);
U128Halves QuotientInPieces(U128Halves x, std::uint32_t divisor);
// The sine's series factor for y in fixed point (2^-127 units), k = 2 for the sine and 1 for
// the cosine: as the sine computes it, or (`in_full`) always by the general steps, which the
// short form for small y must equal bit for bit.
U128Halves SineSeriesFactor(U128Halves y, int k, bool in_full);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_SOFTWARE_EXTENDED_H_
