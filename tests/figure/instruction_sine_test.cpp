// InstructionSin: the generated table is well formed and is what InstructionSin gives; on x86,
// every entry is the unit's own result, and InstructionSin is the unit's sine at every phase of
// the table's domain.
#include "figure/instruction_sine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "figure/instruction_sine_table.h"
#include "runtime/processor.h"

#ifdef GRATINGS_X87
#include "x87_reference.h"
#endif

namespace gratings {
namespace {

std::string Hex(const SoftExtended& x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

SoftExtended Argument(const SineTableEntry& e) {
  return {e.argument_sign_exponent, e.argument_significand};
}
SoftExtended Result(const SineTableEntry& e) { return {e.result_sign_exponent, e.result_significand}; }

// ((t * pi) * 2) / P, the figure's phase (the tests against the unit use it).
[[maybe_unused]] SoftExtended Phase(std::int32_t t, std::int32_t period) {
  const SoftExtended pi = SoftExtended::FromBytes(
      {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40});
  return SoftDiv(SoftMul(SoftMul(SoftFromInt32(t), pi), SoftFromInt32(2)), SoftFromInt32(period));
}

TEST(InstructionSine, TableEntriesAreSortedPositiveFiniteAndNeeded) {
  ASSERT_GT(std::size(kSineTable), 0u);
  for (std::size_t i = 0; i < std::size(kSineTable); ++i) {
    const SineTableEntry& e = kSineTable[i];
    const SoftExtended a = Argument(e), s = Result(e);
    SCOPED_TRACE(Hex(a));
    EXPECT_FALSE(a.sign());
    EXPECT_GT(a.biased_exponent(), 0);
    EXPECT_LT(a.biased_exponent(), 0x403E);  // |A| < 2^63: the instruction's range
    EXPECT_NE(s.significand & (1ull << 63), 0u);  // a normal result
    if (i > 0) {
      const SineTableEntry& before = kSineTable[i - 1];
      EXPECT_LT(std::tie(before.argument_sign_exponent, before.argument_significand),
                std::tie(e.argument_sign_exponent, e.argument_significand));
    }
    // Listed only where the software sine differs, and by one unit in the last place.
    EXPECT_NE(ModelSin(a), s);
    const SoftExtended model = ModelSin(a);
    const bool adjacent = model.sign_exponent == s.sign_exponent
                              ? (model.significand - s.significand == 1 ||
                                 s.significand - model.significand == 1)
                              : true;
    EXPECT_TRUE(adjacent) << Hex(model) << " " << Hex(s);
    EXPECT_EQ(InstructionSin(a), s);
    EXPECT_EQ(InstructionSin(SoftNeg(a)), SoftNeg(s));
  }
}

TEST(InstructionSine, ElsewhereTheSoftwareSine) {
  // Arguments next to listed ones, zeros, an infinity and a NaN: the model's result and flags.
  std::vector<SoftExtended> others = {{0, 0}, {0x8000, 0}, {0x7FFF, 1ull << 63},
                                      {0x7FFF, 0xC000000000000001}};
  for (std::size_t i = 0; i < std::size(kSineTable); i += 37) {
    SoftExtended a = Argument(kSineTable[i]);
    a.significand += 1;
    others.push_back(a);
  }
  for (const SoftExtended& x : others) {
    SoftFlags flags = 0, model_flags = 0;
    EXPECT_EQ(Hex(InstructionSin(x, &flags)), Hex(ModelSin(x, &model_flags))) << Hex(x);
    EXPECT_EQ(flags, model_flags) << Hex(x);
  }
}

// What the figure reads of a sine s at a phase and at its negation: s + 1 and 1 - s.
std::pair<SoftExtended, SoftExtended> Sums(const SoftExtended& s) {
  const SoftExtended one = SoftFromInt32(1);
  return {SoftAdd(s, one), SoftSub(one, s)};
}

// Every phase of the painted table: its step makes InstructionSinAt a neighbour of InstructionSin
// that the figure reads differently (else it would not be listed), at either sign of t and P.
TEST(InstructionSine, PaintedTableStepsAreNeededNeighbours) {
  const auto phases = PaintedSinePhases();
  ASSERT_GT(phases.size(), 0u);
  std::pair<std::int32_t, std::int32_t> before{0, 0};
  for (const auto& [t, period] : phases) {
    SCOPED_TRACE(::testing::Message() << "t " << t << " P " << period);
    ASSERT_LT(before, std::pair(t, period));  // by t, then by period, each once
    before = {t, period};
    ASSERT_TRUE(SineKnownAt(t, period));
    const SoftExtended a = Phase(t, period);
    const SoftExtended plain = InstructionSin(a), at = InstructionSinAt(t, period, a);
    EXPECT_TRUE(at == SoftNextUp(plain) || at == SoftNextDown(plain)) << Hex(plain) << " " << Hex(at);
    EXPECT_NE(Sums(at), Sums(plain));
    EXPECT_EQ(InstructionSinAt(-t, period, SoftNeg(a)), SoftNeg(at));
    EXPECT_EQ(InstructionSinAt(t, -period, SoftNeg(a)), SoftNeg(at));
    EXPECT_EQ(InstructionSinAt(-t, -period, a), at);
  }
}

TEST(InstructionSine, WhereTheTablesFixTheSine) {
  struct Case {
    std::int32_t t, period;
    bool known;
  };
  const Case cases[] = {
      {0, 7, true}, {0, 2147483647, true},  // the phase 0, whatever the period
      {1, 1, true}, {499, 1000000, true}, {-499, -1000000, true},  // the painted domain
      {500, 999, false}, {499, 1000001, false}, {1, -1000001, false},
      {100000, 4, true}, {-100000, 3, true}, {100002, 4, false},  // whole-number phases
      {5000, 60000, true}, {5000, 60001, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SineKnownAt(c.t, c.period), c.known) << "t " << c.t << " P " << c.period;
  }
  // Outside the tables, InstructionSin unchanged.
  const SoftExtended a = Phase(500, 999);
  EXPECT_EQ(InstructionSinAt(500, 999, a), InstructionSin(a));
}

#ifdef GRATINGS_X87
SoftExtended UnitSin(const SoftExtended& x) {
  return SoftExtended::FromBytes(x87::Apply(x87::Unary::kSin, x.Bytes()).bytes);
}

TEST(InstructionSineVersusX87, EveryEntryIsTheUnitsResult) {
  for (const SineTableEntry& e : kSineTable) {
    const SoftExtended a = Argument(e);
    EXPECT_EQ(Hex(UnitSin(a)), Hex(Result(e))) << Hex(a);
    EXPECT_EQ(Hex(UnitSin(SoftNeg(a))), Hex(SoftNeg(Result(e)))) << Hex(a);
  }
}

// Every phase with 1 <= t <= kSineTableMaxT and 12 t / P whole (P > 12 kSineTableMaxT has no
// such t but 0), both signs: InstructionSin is the unit's sine, bit for bit.
TEST(InstructionSineVersusX87, TheUnitsSineAtEveryWholeNumberPhaseOfTheDomain) {
  std::vector<SoftExtended> phases;
  for (std::int64_t period = 1; period <= 12 * std::int64_t{kSineTableMaxT}; ++period) {
    const std::int64_t step = period / std::gcd(period, std::int64_t{12});
    for (std::int64_t t = step; t <= kSineTableMaxT; t += step)
      phases.push_back(Phase(std::int32_t(t), std::int32_t(period)));
  }
  ASSERT_GT(phases.size(), 4000000u);
  const auto less = [](const SoftExtended& a, const SoftExtended& b) {
    return std::tie(a.sign_exponent, a.significand) < std::tie(b.sign_exponent, b.significand);
  };
  std::sort(phases.begin(), phases.end(), less);
  phases.erase(std::unique(phases.begin(), phases.end()), phases.end());
  int differ = 0;
  for (const SoftExtended& a : phases) {
    for (const SoftExtended& x : {a, SoftNeg(a)}) {
      const SoftExtended mine = InstructionSin(x), unit = UnitSin(x);
      if (mine == unit) continue;
      if (++differ <= 10) ADD_FAILURE() << "sin " << Hex(x) << ": " << Hex(mine) << ", unit " << Hex(unit);
    }
  }
  EXPECT_EQ(differ, 0) << "of " << 2 * phases.size() << " arguments";
}

// Every phase the painted table lists, and random phases of its domain: what the figure reads of
// InstructionSinAt is what it reads of the unit's sine, at both signs. (The generator went
// through every phase of the domain; a sample checks that the table is this unit's.)
TEST(InstructionSineVersusX87, ThePaintedDomainReadsTheUnitsSine) {
  std::vector<std::pair<std::int32_t, std::int32_t>> phases = PaintedSinePhases();
  std::mt19937 rng(38);
  for (int i = 0; i < 200000; ++i) {
    phases.emplace_back(std::uniform_int_distribution<std::int32_t>(1, 499)(rng),
                        std::uniform_int_distribution<std::int32_t>(1, 1000000)(rng));
  }
  int differ = 0;
  for (const auto& [t, period] : phases) {
    const SoftExtended a = Phase(t, period);
    if (Sums(InstructionSinAt(t, period, a)) == Sums(UnitSin(a))) continue;
    if (++differ <= 10) ADD_FAILURE() << "t " << t << " P " << period;
  }
  EXPECT_EQ(differ, 0) << "of " << phases.size() << " phases";
}

// The phases of negative t or P are the negated ones, which the test above covers.
TEST(InstructionSineVersusX87, NegativeTOrPeriodNegatesThePhase) {
  for (std::int32_t t : {1, 7, 500, 99991, 100000}) {
    for (std::int32_t period : {1, 3, 12, 4096, 1199999}) {
      EXPECT_EQ(Phase(-t, period), SoftNeg(Phase(t, period)));
      EXPECT_EQ(Phase(t, -period), SoftNeg(Phase(t, period)));
      EXPECT_EQ(Phase(-t, -period), Phase(t, period));
    }
  }
}
#endif  // GRATINGS_X87

}  // namespace
}  // namespace gratings
