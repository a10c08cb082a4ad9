#include "figure/extended.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace gratings {
namespace {

#ifdef GRATINGS_X87
// Pi against two values made without the program's constant: the processor's own fldpi, which
// gives the extended value nearest to pi in the default rounding mode, and the compiler's
// reading of pi's decimal digits.
TEST(Extended, PiIsTheNearestExtendedValue) {
  X87Scope scope;
  long double loaded;
  asm("fldpi" : "=t"(loaded));
  const long double decimal = 3.14159265358979323846264338327950288419716939937510L;
  std::array<std::uint8_t, 10> loaded_bytes, decimal_bytes;
  std::memcpy(loaded_bytes.data(), &loaded, 10);
  std::memcpy(decimal_bytes.data(), &decimal, 10);
  EXPECT_EQ(ExtendedBytes(ExtendedPi()), loaded_bytes);
  EXPECT_EQ(ExtendedBytes(ExtendedPi()), decimal_bytes);
}
#endif

TEST(Extended, RoundingIsToEvenAndTruncationTowardZero) {
  X87Scope scope;
  struct {
    Extended x;
    std::int64_t round, trunc;
  } cases[] = {{127.5, 128, 127}, {126.5, 126, 126}, {-0.5, 0, 0},   {-1.5, -2, -1},
               {-2.7, -3, -2},    {2.5, 2, 2},       {3.49, 3, 3},   {6442450943.5, 6442450944, 6442450943},
               {-0.999, -1, 0},
               // 2^62 + 0.5 and -(2^62 + 1.5): 64 significant bits, all of them kept.
               {Extended(std::int64_t{1} << 62) + 0.5, 4611686018427387904, 4611686018427387904},
               {Extended(-(std::int64_t{1} << 62)) - 1.5, -4611686018427387906, -4611686018427387905}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToEven(c.x), c.round) << double(c.x);
    EXPECT_EQ(TruncTowardZero(c.x), c.trunc) << double(c.x);
  }
}

#ifdef GRATINGS_X87
TEST(Extended, ScopeSetsExtendedRoundToNearestAndRestoresTheCaller) {
  const std::uint16_t before = CurrentX87ControlWord();
  SetX87ControlWord(0x0E7F);  // round toward zero, double precision
  {
    X87Scope scope;
    EXPECT_EQ(CurrentX87ControlWord(), X87Scope::kControlWord);
    EXPECT_EQ(RoundToEven(2.5), 2);
    EXPECT_EQ(RoundToEven(2.75), 3);
  }
  EXPECT_EQ(CurrentX87ControlWord(), 0x0E7F);
  SetX87ControlWord(before);
}

TEST(Extended, TruncationIgnoresTheRoundingModeInForce) {
  const std::uint16_t before = CurrentX87ControlWord();
  for (std::uint16_t rounding : {0x0000, 0x0400, 0x0800, 0x0C00}) {  // nearest, down, up, zero
    SetX87ControlWord(static_cast<std::uint16_t>(X87Scope::kControlWord | rounding));
    EXPECT_EQ(TruncTowardZero(2.75), 2) << rounding;
    EXPECT_EQ(TruncTowardZero(-2.75), -2) << rounding;
    EXPECT_EQ(CurrentX87ControlWord(), X87Scope::kControlWord | rounding);  // left as it was
  }
  SetX87ControlWord(before);
}
#endif

}  // namespace
}  // namespace gratings
