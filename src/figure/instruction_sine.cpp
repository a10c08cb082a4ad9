#include "figure/instruction_sine.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "figure/instruction_sine_table.h"
#include "figure/painted_sine_table.h"

namespace gratings {
namespace {

std::int64_t Magnitude(std::int32_t v) { return v < 0 ? -std::int64_t{v} : v; }

bool InPaintedDomain(std::int64_t t, std::int64_t period) {
  return t >= 1 && t <= kPaintedSineMaxT && period >= 1 && period <= kPaintedSineMaxPeriod;
}

// Calls visit(period, up) for each listed phase of coordinate t, 1 <= t <= kPaintedSineMaxT, by
// period, until it returns false.
template <typename Visit>
void ForEachPainted(std::int64_t t, Visit visit) {
  const auto* code = reinterpret_cast<const unsigned char*>(kPaintedSineCodes);
  const unsigned char* p = code + kPaintedSineStart[t - 1];
  const unsigned char* const end = code + kPaintedSineStart[t];
  std::int64_t period = 0;
  while (p < end) {
    std::uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char byte = *p++;
      v |= std::uint32_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) break;
    }
    period += v >> 1;
    if (!visit(period, (v & 1) != 0)) return;
  }
}

// The painted table's step for 1 <= t <= kPaintedSineMaxT: +1 when the instruction's sine of the
// positive phase is the next value above InstructionSin's, -1 when it is the one below, 0 when
// (t, period) is not listed.
int PaintedStep(std::int64_t t, std::int64_t period) {
  int step = 0;
  ForEachPainted(t, [&](std::int64_t listed, bool up) {
    if (listed == period) step = up ? 1 : -1;
    return listed < period;
  });
  return step;
}

}  // namespace

static_assert(sizeof kPaintedSineStart / sizeof kPaintedSineStart[0] == kPaintedSineMaxT + 1);

SoftExtended InstructionSin(SoftExtended x, SoftFlags* flags) {
  const auto key = [](std::uint16_t sign_exponent, std::uint64_t significand) {
    return std::tuple(static_cast<std::uint16_t>(sign_exponent & SoftExtended::kExponentMask),
                      significand);
  };
  const auto wanted = key(x.sign_exponent, x.significand);
  const SineTableEntry* end = std::end(kSineTable);
  const SineTableEntry* found = std::lower_bound(
      std::begin(kSineTable), end, wanted, [&](const SineTableEntry& e, const auto& k) {
        return key(e.argument_sign_exponent, e.argument_significand) < k;
      });
  if (found != end && key(found->argument_sign_exponent, found->argument_significand) == wanted) {
    // Only finite nonzero arguments are listed: nothing is raised. sin(-x) = -sin(x).
    return {static_cast<std::uint16_t>(found->result_sign_exponent ^
                                       (x.sign_exponent & SoftExtended::kSignBit)),
            found->result_significand};
  }
  return ModelSin(x, flags);
}

SoftExtended InstructionSinAt(std::int32_t t, std::int32_t period, SoftExtended phase) {
  const SoftExtended s = InstructionSin(phase);
  const std::int64_t abs_t = Magnitude(t), abs_period = Magnitude(period);
  // A whole-number phase is the first table's, never listed in the painted one.
  if (!InPaintedDomain(abs_t, abs_period) || (12 * abs_t) % abs_period == 0) return s;
  const int step = PaintedStep(abs_t, abs_period);
  if (step == 0) return s;
  // The step is for the positive phase; the negative one's sine is its negation.
  const bool negative = (t < 0) != (period < 0);
  return (step > 0) != negative ? SoftNextUp(s) : SoftNextDown(s);
}

bool SineKnownAt(std::int32_t t, std::int32_t period) {
  const std::int64_t abs_t = Magnitude(t), abs_period = Magnitude(period);
  if (t == 0 || InPaintedDomain(abs_t, abs_period)) return true;
  return period != 0 && abs_t <= kSineTableMaxT && (12 * abs_t) % abs_period == 0;
}


std::vector<SoftExtended> SineTableArguments() {
  std::vector<SoftExtended> arguments;
  for (const SineTableEntry& e : kSineTable) {
    arguments.push_back({e.argument_sign_exponent, e.argument_significand});
  }
  return arguments;
}

std::vector<std::pair<std::int32_t, std::int32_t>> PaintedSinePhases() {
  std::vector<std::pair<std::int32_t, std::int32_t>> phases;
  for (std::int32_t t = 1; t <= kPaintedSineMaxT; ++t) {
    ForEachPainted(t, [&](std::int64_t period, bool) {
      phases.emplace_back(t, static_cast<std::int32_t>(period));
      return true;
    });
  }
  return phases;
}

}  // namespace gratings
