// One operation of figure/software_extended.h on given operands, against the x87 unit's
// (x87_reference.h): nothing when the two agree bit for bit, the invalid and division-by-zero
// flags included, or else a line showing the operands and both results. The unit tests and
// the long random run (software_extended_stress.cpp) compare through these alone.
// x86 only: the including file checks GRATINGS_X87.
#ifndef GRATINGS_TESTS_FIGURE_UNIT_COMPARISON_H_
#define GRATINGS_TESTS_FIGURE_UNIT_COMPARISON_H_

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "figure/software_extended.h"
#include "x87_reference.h"

namespace gratings::unit_comparison {

using Difference = std::optional<std::string>;

inline std::string Hex(const SoftExtended& x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

inline std::string Flags(unsigned flags) { return " flags " + std::to_string(flags); }

// The two results of an operation that gives an extended value.
inline Difference Values(const std::string& operation, const SoftExtended& soft,
                         SoftFlags soft_flags, const x87::Value& unit) {
  if (soft.Bytes() == unit.bytes && soft_flags == unit.flags) return std::nullopt;
  return operation + ": soft " + Hex(soft) + Flags(soft_flags) + ", x87 " +
         Hex(SoftExtended::FromBytes(unit.bytes)) + Flags(unit.flags);
}

// The two results of an operation that gives an integer (or a double's bits).
template <typename Number>
Difference Numbers(const std::string& operation, Number soft, SoftFlags soft_flags,
                   Number unit, std::uint8_t unit_flags) {
  if (soft == unit && soft_flags == unit_flags) return std::nullopt;
  return operation + ": soft " + std::to_string(soft) + Flags(soft_flags) + ", x87 " +
         std::to_string(unit) + Flags(unit_flags);
}

using SoftBinary = SoftExtended (*)(SoftExtended, SoftExtended, SoftFlags*);
using SoftUnary = SoftExtended (*)(SoftExtended, SoftFlags*);

inline Difference Binary(const char* name, SoftBinary soft, x87::Binary unit,
                         const SoftExtended& a, const SoftExtended& b) {
  SoftFlags flags = 0;
  const SoftExtended result = soft(a, b, &flags);
  return Values(Hex(a) + " " + name + " " + Hex(b), result, flags,
                x87::Apply(unit, a.Bytes(), b.Bytes()));
}

inline Difference Unary(const char* name, SoftUnary soft, x87::Unary unit,
                        const SoftExtended& x) {
  SoftFlags flags = 0;
  const SoftExtended result = soft(x, &flags);
  return Values(std::string(name) + " " + Hex(x), result, flags, x87::Apply(unit, x.Bytes()));
}

// Rounding to even (fistp) or truncation (fisttp) to a 64-bit integer.
inline Difference ToInt64(const SoftExtended& x, bool truncate) {
  SoftFlags flags = 0;
  const std::int64_t soft = truncate ? SoftTruncToInt64(x, &flags) : SoftRoundToInt64(x, &flags);
  const x87::Integer unit = x87::ToInt64(x.Bytes(), truncate);
  return Numbers((truncate ? "trunc " : "round ") + Hex(x), soft, flags, unit.value, unit.flags);
}

inline Difference FromInt(std::int64_t v) {
  const auto v32 = static_cast<std::int32_t>(v);
  if (SoftFromInt64(v).Bytes() != x87::FromInt64(v).bytes) return "from int64 " + std::to_string(v);
  if (SoftFromInt32(v32).Bytes() != x87::FromInt32(v32).bytes) {
    return "from int32 " + std::to_string(v32);
  }
  return std::nullopt;
}

inline Difference FromDouble(std::uint64_t bits) {
  SoftFlags flags = 0;
  const SoftExtended soft = SoftFromDouble(std::bit_cast<double>(bits), &flags);
  return Values("from double " + std::to_string(bits), soft, flags, x87::FromDouble(bits));
}

inline Difference ToDouble(const SoftExtended& x) {
  SoftFlags flags = 0;
  const auto soft = std::bit_cast<std::uint64_t>(SoftToDouble(x, &flags));
  const x87::Double unit = x87::ToDouble(x.Bytes());
  return Numbers("to double " + Hex(x), soft, flags, unit.bits, unit.flags);
}

// The quiet comparison (SoftEqual, fucomi) or the signalling ones (SoftLess and SoftLessEqual,
// which must raise alike, against fcomi).
inline Difference Order(const SoftExtended& a, const SoftExtended& b, bool quiet) {
  const x87::Comparison unit = x87::Compare(a.Bytes(), b.Bytes(), quiet);
  SoftFlags flags = 0;
  bool same;
  if (quiet) {
    same = SoftEqual(a, b, &flags) == (unit.order == x87::Order::kEqual);
  } else {
    SoftFlags second = 0;
    same = SoftLess(a, b, &flags) == (unit.order == x87::Order::kLess) &&
           SoftLessEqual(a, b, &second) ==
               (unit.order == x87::Order::kLess || unit.order == x87::Order::kEqual) &&
           second == flags;
  }
  if (same && flags == unit.flags) return std::nullopt;
  return Hex(a) + (quiet ? " == " : " < ") + Hex(b) + ": x87 order " +
         std::to_string(static_cast<int>(unit.order)) + Flags(unit.flags) + ", soft" +
         Flags(flags);
}

}  // namespace gratings::unit_comparison

#endif  // GRATINGS_TESTS_FIGURE_UNIT_COMPARISON_H_
