// Random differential run of the software extended arithmetic against the x87 unit: for each
// operation, `count` random operands (see extended_operands.h for their shapes), every result
// compared bit for bit together with the invalid and division-by-zero flags. Prints, for each
// operation, the number compared and the number that differ (with the first few), and exits
// with status 1 if any differ. Built and run by scripts/arithmetic-stress.sh.
//
// The operation "sin" is different: the x87 sine is not always correctly rounded in its last
// bit, so it is only measured, on arguments of the figure's form A = ((t * pi) * 2) / P: the
// run counts the results that are identical, one unit in the last place apart, and further
// apart, lists a few, and fails only on the last kind. "sin_reduced" measures the
// reduced-argument sine (SoftSinOfReducedArgument) the same way. Neither is in the default list.
//
// usage: software_extended_stress [count [seed [operation...]]]
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "figure/software_extended.h"
#include "runtime/processor.h"

#ifndef GRATINGS_X87
int main() {
  std::puts("no x87 unit on this processor: nothing to compare with");
  return 0;
}
#else
#include "extended_operands.h"
#include "unit_comparison.h"
#include "x87_reference.h"

namespace gratings {
namespace {

using operands::Raw;

using unit_comparison::Difference;
using unit_comparison::Hex;

struct Tally {
  long long compared = 0, differing = 0;
  void Add(const Difference& difference) {
    ++compared;
    if (!difference) return;
    if (++differing <= 10) std::printf("  differs: %s\n", difference->c_str());
  }
};

Tally RunBinary(x87::Binary op, long long count, operands::Generator& gen) {
  struct Named {
    const char* name;
    unit_comparison::SoftBinary soft;
  };
  const Named named = op == x87::Binary::kAdd   ? Named{"+", SoftAdd}
                      : op == x87::Binary::kSub ? Named{"-", SoftSub}
                      : op == x87::Binary::kMul ? Named{"*", SoftMul}
                                                : Named{"/", SoftDiv};
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    SoftExtended a, b;
    if (op == x87::Binary::kDiv && gen.Below(4) == 0) {
      std::tie(a, b) = gen.NearHalfwayQuotient();
    } else {
      a = gen.Any();
      b = gen.Partner(a);
    }
    tally.Add(unit_comparison::Binary(named.name, named.soft, op, a, b));
  }
  return tally;
}

Tally RunSqrt(long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    const SoftExtended x = gen.Below(4) == 0 ? gen.NearSquare() : gen.Any();
    tally.Add(unit_comparison::Unary("sqrt", SoftSqrt, x87::Unary::kSqrt, x));
  }
  return tally;
}

Tally RunToInt(bool truncate, long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    const SoftExtended x = gen.Below(4) == 0 ? gen.Any() : gen.NearInteger();
    tally.Add(unit_comparison::ToInt64(x, truncate));
  }
  return tally;
}

Tally RunCompare(long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    const SoftExtended a = gen.Any(), b = gen.Partner(a);
    tally.Add(unit_comparison::Order(a, b, /*quiet=*/(i & 1) != 0));
  }
  return tally;
}

Tally RunToDouble(long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    SoftExtended x = gen.Any();
    const int biased = x.sign_exponent & 0x7FFF;
    if ((i & 1) != 0 && biased != 0 && biased != 0x7FFF) {  // near the double range's ends
      const int e = ((i & 2) != 0 ? 16383 + 1023 : 16383 - 1022) + gen.Below(120) - 60;
      x.sign_exponent = static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | e);
    }
    tally.Add(unit_comparison::ToDouble(x));
  }
  return tally;
}

Tally RunFromDouble(long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    std::uint64_t bits = gen.Bits();
    if ((i & 3) == 0) bits &= 0x800FFFFFFFFFFFFF;  // denormals and zeros
    if ((i & 3) == 1) bits |= 0x7FF0000000000000;  // infinities and NaNs
    tally.Add(unit_comparison::FromDouble(bits));
  }
  return tally;
}

Tally RunFromInt(long long count, operands::Generator& gen) {
  Tally tally;
  for (long long i = 0; i < count; ++i) {
    const std::uint64_t v = gen.Bits() >> gen.Below(64);
    tally.Add(unit_comparison::FromInt(static_cast<std::int64_t>((i & 1) != 0 ? 0 - v : v)));
  }
  return tally;
}

// The figure's sine arguments: t * pi * 2 / P in extended arithmetic (the same steps as the
// figure's phase), with t and P drawn mostly as the figure has them (|t| <= 1000, 1 <= |P| <=
// 10^6, P often small), and now and then anywhere in 32 bits.
struct SinTally {
  long long compared = 0, identical = 0, one_ulp = 0, more = 0;
};

SinTally RunSin(SoftExtended (*sine)(SoftExtended, SoftFlags*), long long count,
                operands::Generator& gen) {
  const SoftExtended pi = Raw(0x4000, 0xC90FDAA22168C235);
  const SoftExtended two = SoftFromInt32(2);
  SinTally tally;
  int listed = 0;
  for (long long i = 0; i < count; ++i) {
    std::int32_t t, period;
    const int shape = gen.Below(20);
    if (shape < 18) {
      t = gen.Below(2001) - 1000;
      const std::int32_t magnitude =
          shape < 9 ? 1 + gen.Below(1000000)
                    : static_cast<std::int32_t>(std::exp(gen.Below(1 << 20) * (std::log(1e6) / (1 << 20))));
      period = gen.Below(2) ? -magnitude : magnitude;
    } else {
      t = static_cast<std::int32_t>(gen.Bits());
      do period = static_cast<std::int32_t>(gen.Bits()); while (period == 0);
    }
    const SoftExtended a =
        SoftDiv(SoftMul(SoftMul(SoftFromInt32(t), pi), two), SoftFromInt32(period));
    const SoftExtended soft = sine(a, nullptr);
    const SoftExtended unit = SoftExtended::FromBytes(x87::Apply(x87::Unary::kSin, a.Bytes()).bytes);
    ++tally.compared;
    if (soft == unit) {
      ++tally.identical;
      continue;
    }
    long double s, u;
    std::memcpy(&s, soft.Bytes().data(), 10);
    std::memcpy(&u, unit.Bytes().data(), 10);
    int exponent;
    std::frexp(s, &exponent);
    const long double ulps = std::fabs(s - u) / std::ldexp(1.0L, exponent - 64);
    if (ulps == 1.0L) ++tally.one_ulp; else ++tally.more;
    if (++listed <= 12) {
      std::printf("  t %d P %d: A %s, soft %s, x87 %s (%Lg ulp)\n", t, period, Hex(a).c_str(),
                  Hex(soft).c_str(), Hex(unit).c_str(), ulps);
    }
  }
  return tally;
}

}  // namespace
}  // namespace gratings

int main(int argc, char** argv) {
  using namespace gratings;
  const long long count = argc > 1 ? std::atoll(argv[1]) : 100000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1;
  std::vector<std::string> ops;
  for (int i = 3; i < argc; ++i) ops.emplace_back(argv[i]);
  if (ops.empty()) {
    ops = {"add", "sub", "mul", "div", "sqrt", "round", "trunc", "compare", "to_double",
           "from_double", "from_int"};
  }
  bool any = false;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const std::string& op = ops[k];
    operands::Generator gen(seed * 1000 + k);
    if (op == "sin" || op == "sin_reduced") {
      const SinTally s = RunSin(op == "sin" ? &SoftSin : &SoftSinOfReducedArgument, count, gen);
      std::printf("%-12s compared %lld, identical %lld, one ulp apart %lld (%.4g%%), further %lld\n",
                  op.c_str(), s.compared, s.identical, s.one_ulp,
                  100.0 * static_cast<double>(s.one_ulp) / static_cast<double>(s.compared), s.more);
      std::fflush(stdout);
      any = any || s.more != 0;
      continue;
    }
    Tally t;
    if (op == "add") t = RunBinary(x87::Binary::kAdd, count, gen);
    else if (op == "sub") t = RunBinary(x87::Binary::kSub, count, gen);
    else if (op == "mul") t = RunBinary(x87::Binary::kMul, count, gen);
    else if (op == "div") t = RunBinary(x87::Binary::kDiv, count, gen);
    else if (op == "sqrt") t = RunSqrt(count, gen);
    else if (op == "round") t = RunToInt(false, count, gen);
    else if (op == "trunc") t = RunToInt(true, count, gen);
    else if (op == "compare") t = RunCompare(count, gen);
    else if (op == "to_double") t = RunToDouble(count, gen);
    else if (op == "from_double") t = RunFromDouble(count, gen);
    else if (op == "from_int") t = RunFromInt(count, gen);
    else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
    std::printf("%-12s compared %lld, differing %lld\n", op.c_str(), t.compared, t.differing);
    std::fflush(stdout);
    any = any || t.differing != 0;
  }
  return any ? 1 : 0;
}
#endif
