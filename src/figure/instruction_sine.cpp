#include "figure/instruction_sine.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "figure/instruction_sine_table.h"

namespace gratings {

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

}  // namespace gratings
