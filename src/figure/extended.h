// Extended-precision arithmetic of the figure: the x87 80-bit format (64-bit significand),
// each operation rounded to nearest with ties to even.
//
// Extended is a small value class, and the build chooses what is inside it
// (GRATINGS_ARITHMETIC in CMake):
//
//  * x87 (the default on x86): a `long double`, every operation the unit's own instruction,
//    inlined; ExtendedSin is the processor's sine instruction. Where its last bit can decide a
//    grey level the figure takes the reference unit's sine instead (figure/figure_sine.h).
//  * software (the default elsewhere): the same ten bytes as a SoftExtended
//    (figure/software_extended.h), every operation computed in integers with the unit's
//    results bit for bit; ExtendedSin is InstructionSin (figure/instruction_sine.h), which
//    gives the sine instruction's own results at the arguments that decide levels.
//
// The figure's code is written once against this class. Both choices give the same results
// for +, -, *, /, square root, the conversions and comparisons; errors (a division by zero, the
// square root of a negative number) are found by the figure's code from its integers before
// the operation, so they arise at the same steps whatever is inside.
//
// X87Scope sets the control word the unit's operations rely on (64-bit precision, round to
// nearest, exceptions masked) for its lifetime and restores the caller's control and status
// words when it ends, so nothing the caller did to the unit can change a result, and nothing
// done here leaks out. The software operations do not look at the unit at all. The figure's
// 32-bit integer steps wrap with the helpers of figure/wrap32.h.
#ifndef GRATINGS_FIGURE_EXTENDED_H_
#define GRATINGS_FIGURE_EXTENDED_H_

#include <array>
#include <cstdint>

#include "runtime/processor.h"

#if defined(GRATINGS_X87) && !defined(GRATINGS_ARITHMETIC_SOFTWARE)
// Extended holds a long double and its operations are the unit's instructions.
#define GRATINGS_EXTENDED_X87 1
#else
#include "figure/instruction_sine.h"
#include "figure/software_extended.h"
#endif

namespace gratings {

class Extended {
 public:
#ifdef GRATINGS_EXTENDED_X87
  using Value = long double;
#else
  using Value = SoftExtended;
#endif

  constexpr Extended() = default;
  // Exact conversions from integers and doubles (every int64 and double fits the format).
  Extended(std::int32_t v);
  Extended(std::int64_t v);
  Extended(double v);
  // Rounded to the nearest double, ties to even.
  explicit operator double() const;

  static Extended FromValue(Value v) {
    Extended e;
    e.v_ = v;
    return e;
  }
  Value value() const { return v_; }

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator<=(Extended a, Extended b);
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator>=(Extended a, Extended b) { return b <= a; }
  friend bool operator==(Extended a, Extended b);
  friend bool operator!=(Extended a, Extended b) { return !(a == b); }

 private:
  Value v_{};
};

// The extended constant nearest to pi. Its ten bytes, least significant first, are
// 35 C2 68 21 A2 DA 0F C9 00 40.
Extended ExtendedPi();

Extended ExtendedSin(Extended x);   // the x87 sine instruction's results
Extended ExtendedSqrt(Extended x);  // x must not be negative
Extended ExtendedAbs(Extended x);

// Rounding to a 64-bit integer: ties to even, and towards zero. |x| must be below 2^63.
std::int64_t RoundToEven(Extended x);
std::int64_t TruncTowardZero(Extended x);

// Everything is inline: an operation is one instruction (or one call into the software
// arithmetic), less than a call around it would cost.
#ifdef GRATINGS_EXTENDED_X87

inline Extended::Extended(std::int32_t v) : v_(v) {}
inline Extended::Extended(std::int64_t v) : v_(static_cast<long double>(v)) {}
inline Extended::Extended(double v) : v_(v) {}
inline Extended::operator double() const { return static_cast<double>(v_); }
inline Extended operator+(Extended a, Extended b) { return Extended::FromValue(a.v_ + b.v_); }
inline Extended operator-(Extended a, Extended b) { return Extended::FromValue(a.v_ - b.v_); }
inline Extended operator*(Extended a, Extended b) { return Extended::FromValue(a.v_ * b.v_); }
inline Extended operator/(Extended a, Extended b) { return Extended::FromValue(a.v_ / b.v_); }
inline bool operator<(Extended a, Extended b) { return a.v_ < b.v_; }
inline bool operator<=(Extended a, Extended b) { return a.v_ <= b.v_; }
inline bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }

inline Extended ExtendedSin(Extended x) {
  long double v = x.value();
  asm("fsin" : "+t"(v));
  return Extended::FromValue(v);
}

inline Extended ExtendedSqrt(Extended x) {
  long double v = x.value();
  asm("fsqrt" : "+t"(v));
  return Extended::FromValue(v);
}

inline Extended ExtendedAbs(Extended x) { return Extended::FromValue(__builtin_fabsl(x.value())); }

inline std::int64_t RoundToEven(Extended x) {
  // fistp rounds by the control word, which X87Scope holds at round-to-nearest-even.
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(x.value()) : "st");
  return result;
}

inline std::int64_t TruncTowardZero(Extended x) {
#if !defined(__SSE3__)
  // fisttp (SSE3) stores truncated whatever the rounding mode. Without it, the compiler's
  // conversion switches the control word to round toward zero around a fistp and back, and
  // each switch stalls the unit.
  if (__builtin_cpu_supports("sse3")) {
    std::int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(x.value()) : "st");
    return result;
  }
#endif
  // Where SSE3 is enabled for the whole build the compiler emits fisttp for this itself.
  return static_cast<std::int64_t>(x.value());
}

#else  // software

inline Extended::Extended(std::int32_t v) : v_(SoftFromInt32(v)) {}
inline Extended::Extended(std::int64_t v) : v_(SoftFromInt64(v)) {}
inline Extended::Extended(double v) : v_(SoftFromDouble(v)) {}
inline Extended::operator double() const { return SoftToDouble(v_); }
inline Extended operator+(Extended a, Extended b) { return Extended::FromValue(SoftAdd(a.v_, b.v_)); }
inline Extended operator-(Extended a, Extended b) { return Extended::FromValue(SoftSub(a.v_, b.v_)); }
inline Extended operator*(Extended a, Extended b) { return Extended::FromValue(SoftMul(a.v_, b.v_)); }
inline Extended operator/(Extended a, Extended b) { return Extended::FromValue(SoftDiv(a.v_, b.v_)); }
inline bool operator<(Extended a, Extended b) { return SoftLess(a.v_, b.v_); }
inline bool operator<=(Extended a, Extended b) { return SoftLessEqual(a.v_, b.v_); }
inline bool operator==(Extended a, Extended b) { return SoftEqual(a.v_, b.v_); }

inline Extended ExtendedSin(Extended x) { return Extended::FromValue(InstructionSin(x.value())); }
inline Extended ExtendedSqrt(Extended x) { return Extended::FromValue(SoftSqrt(x.value())); }
inline Extended ExtendedAbs(Extended x) { return Extended::FromValue(SoftAbs(x.value())); }
inline std::int64_t RoundToEven(Extended x) { return SoftRoundToInt64(x.value()); }
inline std::int64_t TruncTowardZero(Extended x) { return SoftTruncToInt64(x.value()); }

#endif

class X87Scope {
 public:
  X87Scope();
  ~X87Scope();
  X87Scope(const X87Scope&) = delete;
  X87Scope& operator=(const X87Scope&) = delete;

  // The control word the figure's arithmetic runs under.
  static constexpr std::uint16_t kControlWord = 0x037F;

 private:
  // Unused by the software arithmetic, which has no unit to save.
  [[maybe_unused]] alignas(16) std::array<std::uint8_t, 28> saved_env_{};
};

// The ten bytes of an extended value, least significant first.
std::array<std::uint8_t, 10> ExtendedBytes(Extended value);

// End of public API. Test-only declarations follow: they let tests look at the unit's control
// word, and nothing else uses them.

// The x87 control word currently in force (0 where there is no x87 unit); setting it also
// clears the pending exception flags. With software arithmetic on x86 the unit is still
// there, and a figure must not depend on it.
std::uint16_t CurrentX87ControlWord();
void SetX87ControlWord(std::uint16_t control_word);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_EXTENDED_H_
