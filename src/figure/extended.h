// Extended-precision arithmetic of the figure: the x87 80-bit format (64-bit significand),
// each operation rounded to nearest with ties to even.
//
// On x86-64 `long double` is that format; ExtendedSin uses the processor's own sine instruction, whose
// last bits decide the halfway grey levels of the figure. Elsewhere the C library's sinl is
// used instead (a few halfway levels may then differ by one).
//
// X87Scope sets the control word these functions rely on (64-bit precision, round to nearest,
// exceptions masked) for its lifetime and restores the caller's control and status words when
// it ends, so nothing the caller did to the unit can change a result, and nothing done here
// leaks out. The figure's 32-bit integer steps wrap with the helpers of figure/wrap32.h.
#ifndef GRATINGS_FIGURE_EXTENDED_H_
#define GRATINGS_FIGURE_EXTENDED_H_

#include <array>
#include <cstdint>

#include "runtime/processor.h"

namespace gratings {

using Extended = long double;

// The extended constant nearest to pi. On x86-64 its ten bytes, least significant first, are
// 35 C2 68 21 A2 DA 0F C9 00 40.
Extended ExtendedPi();

Extended ExtendedSin(Extended x);  // the x87 sine instruction on x86-64
Extended ExtendedSqrt(Extended x);  // x must not be negative

// Rounding to a 64-bit integer: ties to even, and towards zero. |x| must be below 2^63.
std::int64_t RoundToEven(Extended x);
std::int64_t TruncTowardZero(Extended x);

// These are inline: an extended argument is passed through memory, so a call costs more than
// the instruction it wraps.
#ifdef GRATINGS_X87

inline Extended ExtendedSin(Extended x) {
  asm("fsin" : "+t"(x));
  return x;
}

inline Extended ExtendedSqrt(Extended x) {
  asm("fsqrt" : "+t"(x));
  return x;
}

inline std::int64_t RoundToEven(Extended x) {
  // fistp rounds by the control word, which X87Scope holds at round-to-nearest-even.
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

inline std::int64_t TruncTowardZero(Extended x) {
#if !defined(__SSE3__)
  // fisttp (SSE3) stores truncated whatever the rounding mode. Without it, the compiler's
  // conversion switches the control word to round toward zero around a fistp and back, and
  // each switch stalls the unit.
  if (__builtin_cpu_supports("sse3")) {
    std::int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(x) : "st");
    return result;
  }
#endif
  // Where SSE3 is enabled for the whole build the compiler emits fisttp for this itself.
  return static_cast<std::int64_t>(x);
}
#endif  // x87

class X87Scope {
 public:
  X87Scope();
  ~X87Scope();
  X87Scope(const X87Scope&) = delete;
  X87Scope& operator=(const X87Scope&) = delete;

  // The control word the figure's arithmetic runs under.
  static constexpr std::uint16_t kControlWord = 0x037F;

 private:
  alignas(16) std::array<std::uint8_t, 28> saved_env_{};
};

// End of public API. Test-only declarations follow: they let tests look at an extended
// value's bytes and at the unit's control word, and nothing else uses them.

// The ten bytes of an extended value, least significant first (as many as the format has).
std::array<std::uint8_t, 10> ExtendedBytes(Extended value);

// The x87 control word currently in force (0 where there is no x87 unit); setting it also
// clears the pending exception flags.
std::uint16_t CurrentX87ControlWord();
void SetX87ControlWord(std::uint16_t control_word);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_EXTENDED_H_
