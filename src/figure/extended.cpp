#include "figure/extended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace gratings {

#ifdef GRATINGS_X87
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format");
#endif

Extended ExtendedPi() {
#ifdef GRATINGS_X87
  static constexpr std::uint8_t kBytes[10] = {0x35, 0xC2, 0x68, 0x21, 0xA2,
                                              0xDA, 0x0F, 0xC9, 0x00, 0x40};
  Extended pi = 0;
  std::memcpy(&pi, kBytes, sizeof kBytes);
  return pi;
#else
  return 3.14159265358979323846264338327950288L;
#endif
}

std::array<std::uint8_t, 10> ExtendedBytes(Extended value) {
  std::array<std::uint8_t, 10> bytes{};
  std::memcpy(bytes.data(), &value, std::min(sizeof value, bytes.size()));
  return bytes;
}

#ifndef GRATINGS_X87
Extended ExtendedSin(Extended x) { return sinl(x); }
Extended ExtendedSqrt(Extended x) { return sqrtl(x); }
std::int64_t RoundToEven(Extended x) { return llrintl(x); }
std::int64_t TruncTowardZero(Extended x) { return static_cast<std::int64_t>(x); }
#endif

#ifdef GRATINGS_X87
X87Scope::X87Scope() {
  // fnstenv stores control, status and tag words and masks all exceptions.
  asm volatile("fnstenv %0" : "=m"(saved_env_) : : "memory");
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
  asm volatile("fclex\n\tfldcw %0" : : "m"(control_word) : "memory");
}
#else
X87Scope::X87Scope() {}
X87Scope::~X87Scope() {}
std::uint16_t CurrentX87ControlWord() { return 0; }
void SetX87ControlWord(std::uint16_t) {}
#endif

}  // namespace gratings
