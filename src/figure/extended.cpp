/*
 * Moves extended values to and from their ten-byte form and switches the x87 unit's state for the
 * life of an X87Scope. GRATINGS_EXTENDED_X87 picks what a value holds. GRATINGS_X87 separately
 * decides whether the unit is touched, so software arithmetic on x86 still saves and restores it.
 */
#include "figure/extended.h"

#include <cstring>
#include <limits>

namespace gratings {

#ifdef GRATINGS_EXTENDED_X87
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format");
#endif

namespace {
constexpr std::array<std::uint8_t, 10> kPiBytes = {0x35, 0xC2, 0x68, 0x21, 0xA2,
                                                   0xDA, 0x0F, 0xC9, 0x00, 0x40};
}  // namespace

Extended ExtendedPi() {
#ifdef GRATINGS_EXTENDED_X87
  long double pi = 0;
  std::memcpy(&pi, kPiBytes.data(), kPiBytes.size());
  return Extended::FromValue(pi);
#else
  return Extended::FromValue(SoftExtended::FromBytes(kPiBytes));
#endif
}

std::array<std::uint8_t, 10> ExtendedBytes(Extended value) {
#ifdef GRATINGS_EXTENDED_X87
  std::array<std::uint8_t, 10> bytes{};
  const long double v = value.value();
  // A long double is padded beyond ten bytes; bytes.size() keeps the padding out.
  std::memcpy(bytes.data(), &v, bytes.size());
  return bytes;
#else
  return value.value().Bytes();
#endif
}

#ifdef GRATINGS_X87
X87Scope::X87Scope() {
  // fnstenv stores control, status and tag words and masks all exceptions.
  asm volatile("fnstenv %0" : "=m"(saved_env_) : : "memory");
  // In 0x037F the low six bits mask every exception, bits 8-9 (3) select 64-bit precision and bits
  // 10-11 (0) round to nearest even.
  const std::uint16_t cw = kControlWord;
  asm volatile("fldcw %0" : : "m"(cw) : "memory");
}

X87Scope::~X87Scope() {
  // Drop the flags raised here (inexact results), then give back the caller's environment.
  asm volatile("fnclex\n\tfldenv %0" : : "m"(saved_env_) : "memory");
}

std::uint16_t CurrentX87ControlWord() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}

void SetX87ControlWord(std::uint16_t control_word) {
  // Flags are cleared first, since one left pending and unmasked by the new word would trap at a
  // later x87 instruction.
  asm volatile("fclex\n\tfldcw %0" : : "m"(control_word) : "memory");
}
#else
X87Scope::X87Scope() {}
X87Scope::~X87Scope() {}
std::uint16_t CurrentX87ControlWord() { return 0; }
void SetX87ControlWord(std::uint16_t) {}
#endif

}  // namespace gratings
