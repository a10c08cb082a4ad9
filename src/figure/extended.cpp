#include "figure/extended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace gratings {

#if defined(__x86_64__) || defined(__i386__)
#define GRATINGS_X87 1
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

Extended ExtendedSin(Extended x) {
#ifdef GRATINGS_X87
  asm("fsin" : "+t"(x));
  return x;
#else
  return sinl(x);
#endif
}

Extended ExtendedSqrt(Extended x) {
#ifdef GRATINGS_X87
  asm("fsqrt" : "+t"(x));
  return x;
#else
  return sqrtl(x);
#endif
}

std::int64_t RoundToEven(Extended x) {
#ifdef GRATINGS_X87
  // fistp rounds by the control word, which X87Scope holds at round-to-nearest-even.
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
#else
  return llrintl(x);
#endif
}

#if defined(GRATINGS_X87) && !defined(__SSE3__)
namespace {
// fisttp (SSE3) stores truncated whatever the rounding mode. Without it, the compiler's
// conversion switches the control word to round toward zero around a fistp and back, and
// each switch stalls the unit.
const bool kHasFisttp = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse3") != 0;
}();
}  // namespace
#endif

std::int64_t TruncTowardZero(Extended x) {
#if defined(GRATINGS_X87) && !defined(__SSE3__)
  if (kHasFisttp) {
    std::int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(x) : "st");
    return result;
  }
#endif
  // Where SSE3 is enabled for the whole build the compiler emits fisttp for this itself.
  return static_cast<std::int64_t>(x);
}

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
