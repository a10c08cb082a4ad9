// Generates the sine tables on an x86 processor. The first, figure/instruction_sine_table.h: the
// arguments where the x87 sine instruction's result differs from the software sine
// InstructionSin falls back on (ModelSin), with the instruction's result.
//
// The arguments are the figure's phases A = ((t * pi) * 2) / P, computed in the software
// extended arithmetic (the unit's results bit for bit), for 1 <= t <= MAX_T and
// 1 <= P <= MAX_PERIOD with 12 t / P a whole number (the phases where the sine is 0, +-1/2 or
// +-1 in real numbers), together with the (t, P) pairs of an extra list, one "t P" a line,
// where a level was found to depend on the sine's last bit elsewhere. Negative t or P give -A,
// and the sine is odd: only positive arguments are listed.
//
// usage: make_sine_table MAX_T MAX_PERIOD [EXTRA_LIST] > instruction_sine_table.h
//        make_sine_table --measure MAX_T MAX_PERIOD
//        make_sine_table --painted MAX_T MAX_PERIOD THREADS > painted_sine_table.h
// --measure prints, for both software sines of figure/software_extended.h, on how many of the
// distinct arguments they differ from the instruction, and writes no table.
//
// --painted writes the second table: for every phase A = ((t * pi) * 2) / P with
// 1 <= t <= MAX_T (the picture's coordinates) and 1 <= P <= MAX_PERIOD, where what the figure
// reads of the sine, S + 1 at A or 1 - S at -A (the sine being odd), differs between the
// instruction and InstructionSin (the first table and ModelSin), the step of one unit in the last
// place that turns InstructionSin's S into the instruction's. It checks on the way that the
// instruction is odd at every such phase and that wherever the two sines differ they are
// neighbours, and stops with status 1 if not; the counts go into the table's comment.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "figure/instruction_sine.h"
#include "figure/software_extended.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "make_sine_table asks the x87 unit: build it on x86"
#endif

namespace {

using gratings::SoftExtended;

SoftExtended UnitSin(SoftExtended x) {
  const auto bytes = x.Bytes();
  long double v;
  std::memcpy(&v, bytes.data(), 10);
  const std::uint16_t cw = 0x037F;
  asm volatile("fldcw %1\n\tfsin" : "+t"(v) : "m"(cw));
  std::array<std::uint8_t, 10> out;
  std::memcpy(out.data(), &v, 10);
  return SoftExtended::FromBytes(out);
}

SoftExtended Phase(std::int32_t t, std::int32_t period) {
  using namespace gratings;
  const SoftExtended pi = SoftExtended::FromBytes(
      {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40});
  return SoftDiv(SoftMul(SoftMul(SoftFromInt32(t), pi), SoftFromInt32(2)), SoftFromInt32(period));
}

bool Less(const SoftExtended& a, const SoftExtended& b) {
  return std::tie(a.sign_exponent, a.significand) < std::tie(b.sign_exponent, b.significand);
}

// One listed phase of the painted table: P and the step's direction (up: the next value above).
struct PaintedEntry {
  std::int32_t period;
  bool up;
};

struct PaintedCounts {
  long long phases = 0, sines_differ = 0, listed = 0, not_odd = 0, not_neighbours = 0;
};

// The entries of coordinate t, by period.
std::vector<PaintedEntry> PaintedEntries(std::int32_t t, std::int32_t max_period, PaintedCounts& c) {
  using namespace gratings;
  std::vector<PaintedEntry> entries;
  const SoftExtended one = SoftFromInt32(1);
  for (std::int32_t period = 1; period <= max_period; ++period) {
    const SoftExtended a = Phase(t, period);
    const SoftExtended unit = UnitSin(a);
    ++c.phases;
    if (!(UnitSin(SoftNeg(a)) == SoftNeg(unit))) ++c.not_odd;
    const SoftExtended soft = InstructionSin(a);
    if (soft == unit) continue;
    ++c.sines_differ;
    const bool up = SoftNextUp(soft) == unit;
    if (!up && !(SoftNextDown(soft) == unit)) {
      ++c.not_neighbours;
      continue;
    }
    const bool lifted_differs = !(SoftAdd(soft, one) == SoftAdd(unit, one));
    const bool mirrored_differs = !(SoftAdd(SoftNeg(soft), one) == SoftAdd(SoftNeg(unit), one));
    if (!lifted_differs && !mirrored_differs) continue;
    ++c.listed;
    entries.push_back({period, up});
  }
  return entries;
}

// Writes the painted table; returns the exit status.
int WritePaintedTable(std::int32_t max_t, std::int32_t max_period, int threads) {
  std::vector<std::vector<PaintedEntry>> by_t(static_cast<std::size_t>(max_t) + 1);
  std::vector<PaintedCounts> counts(static_cast<std::size_t>(threads));
  std::atomic<std::int32_t> next_t{1};
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      const std::uint16_t cw = 0x037F;
      asm volatile("fldcw %0" : : "m"(cw));
      for (std::int32_t t; (t = next_t++) <= max_t;) by_t[t] = PaintedEntries(t, max_period, counts[w]);
    });
  }
  for (std::thread& worker : workers) worker.join();
  PaintedCounts total;
  for (const PaintedCounts& c : counts) {
    total.phases += c.phases;
    total.sines_differ += c.sines_differ;
    total.listed += c.listed;
    total.not_odd += c.not_odd;
    total.not_neighbours += c.not_neighbours;
  }
  if (total.not_odd != 0 || total.not_neighbours != 0) {
    std::fprintf(stderr, "the instruction is not odd at %lld phases; the sines are not neighbours at %lld\n",
                 total.not_odd, total.not_neighbours);
    return 1;
  }
  // Each entry a variable-length code of (P - previous P) * 2 + up, seven bits a byte, low
  // bits first, the top bit set on every byte but the last.
  std::vector<std::uint8_t> codes;
  std::vector<std::size_t> starts;
  for (std::int32_t t = 1; t <= max_t; ++t) {
    starts.push_back(codes.size());
    std::int32_t previous = 0;
    for (const PaintedEntry& e : by_t[t]) {
      std::uint32_t v = static_cast<std::uint32_t>(e.period - previous) * 2 + (e.up ? 1 : 0);
      previous = e.period;
      for (; v >= 0x80; v >>= 7) codes.push_back(static_cast<std::uint8_t>(v | 0x80));
      codes.push_back(static_cast<std::uint8_t>(v));
    }
  }
  starts.push_back(codes.size());
  std::printf(
      "// Generated by scripts/make-sine-table.sh on an x86 processor; do not edit.\n"
      "// The x87 sine instruction's results at the figure's phases A = ((t * pi) * 2) / P with\n"
      "// 1 <= t <= %d and 1 <= P <= %d, where S + 1 or 1 - S differs between the instruction\n"
      "// and InstructionSin without this table: %lld phases, the sines different on %lld,\n"
      "// %lld listed (%zu bytes of codes). The instruction was odd at every phase, and the two\n"
      "// sines neighbours wherever they differ.\n"
      "#ifndef GRATINGS_FIGURE_PAINTED_SINE_TABLE_H_\n"
      "#define GRATINGS_FIGURE_PAINTED_SINE_TABLE_H_\n\n"
      "#include <cstdint>\n\n"
      "namespace gratings {\n\n"
      "inline constexpr std::int32_t kPaintedSineMaxT = %d;\n"
      "inline constexpr std::int32_t kPaintedSineMaxPeriod = %d;\n\n"
      "// Coordinate t's codes are kPaintedSineCodes[kPaintedSineStart[t - 1] .. kPaintedSineStart[t]).\n"
      "inline constexpr std::uint32_t kPaintedSineStart[] = {",
      max_t, max_period, total.phases, total.sines_differ, total.listed, codes.size(), max_t,
      max_period);
  for (std::size_t i = 0; i < starts.size(); ++i)
    std::printf("%s%zu,", i % 10 == 0 ? "\n    " : " ", starts[i]);
  std::printf(
      "\n};\n\n"
      "// Each listed phase of a coordinate, by P: (P - the previous listed P, or 0) * 2 + 1 when the\n"
      "// instruction's sine is the next value above InstructionSin's, + 0 when it is the one\n"
      "// below; seven bits a byte, low bits first, the top bit set on every byte but the last.\n"
      "inline constexpr char kPaintedSineCodes[] =");
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i % 32 == 0) std::printf("%s    \"", i == 0 ? "\n" : "\"\n");
    const std::uint8_t b = codes[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') std::printf("%c", b);
    else std::printf("\\%03o", b);
  }
  std::printf("\";\n\n}  // namespace gratings\n\n#endif  // GRATINGS_FIGURE_PAINTED_SINE_TABLE_H_\n");
  std::fprintf(stderr, "%lld phases, %lld sines differ, %lld listed, %zu bytes\n", total.phases,
               total.sines_differ, total.listed, codes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--painted") == 0) {
    return WritePaintedTable(std::atoi(argv[2]), std::atoi(argv[3]), std::max(1, std::atoi(argv[4])));
  }
  const bool measure = argc > 1 && std::strcmp(argv[1], "--measure") == 0;
  const int first = measure ? 2 : 1;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: %s [--measure] MAX_T MAX_PERIOD [EXTRA_LIST]\n", argv[0]);
    return 2;
  }
  const long max_t = std::atol(argv[first]);
  const long max_period = std::atol(argv[first + 1]);
  std::vector<SoftExtended> args;
  // 12 t / P whole: t a multiple of P / gcd(P, 12); none but t = 0 once P > 12 MAX_T.
  for (long period = 1; period <= std::min(max_period, 12 * max_t); ++period) {
    const long step = period / std::gcd(period, 12L);
    for (long t = step; t <= max_t; t += step)
      args.push_back(Phase(std::int32_t(t), std::int32_t(period)));
  }
  long extra = 0;
  if (argc > first + 2) {
    FILE* f = std::fopen(argv[first + 2], "r");
    if (!f) {
      std::perror(argv[first + 2]);
      return 1;
    }
    long t, period;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (line[0] == '#' || std::sscanf(line, "%ld %ld", &t, &period) != 2) continue;
      SoftExtended a = Phase(std::int32_t(t), std::int32_t(period));
      a.sign_exponent &= SoftExtended::kExponentMask;
      args.push_back(a);
      ++extra;
    }
    std::fclose(f);
  }
  const std::size_t phases = args.size();
  std::sort(args.begin(), args.end(), Less);
  args.erase(std::unique(args.begin(), args.end()), args.end());

  if (measure) {
    long differ_pi = 0, differ_reduced = 0;
    for (const SoftExtended& a : args) {
      const SoftExtended unit = UnitSin(a);
      differ_pi += !(gratings::SoftSin(a) == unit);
      differ_reduced += !(gratings::SoftSinOfReducedArgument(a) == unit);
    }
    std::printf("t <= %ld, P <= %ld: %zu phases, %zu distinct arguments\n", max_t, max_period,
                phases, args.size());
    std::printf("sin(A pi / p) correctly rounded: differs on %ld (%.4f %%)\n", differ_pi,
                100.0 * double(differ_pi) / double(args.size()));
    std::printf("sin(A reduced by p), radians:    differs on %ld (%.4f %%)\n", differ_reduced,
                100.0 * double(differ_reduced) / double(args.size()));
    return 0;
  }

  std::vector<std::pair<SoftExtended, SoftExtended>> entries;
  for (const SoftExtended& a : args) {
    const SoftExtended unit = UnitSin(a);
    if (!(gratings::ModelSin(a) == unit)) entries.emplace_back(a, unit);
  }
  std::printf(
      "// Generated by scripts/make-sine-table.sh on an x86 processor; do not edit.\n"
      "// The x87 sine instruction's results where they differ from ModelSin, for the figure's\n"
      "// phases with 1 <= t <= %ld, 1 <= P <= %ld and 12 t / P whole\n"
      "// (%zu phases, %zu distinct arguments, %zu listed), and %ld more phases of the extra list.\n"
      "#ifndef GRATINGS_FIGURE_INSTRUCTION_SINE_TABLE_H_\n"
      "#define GRATINGS_FIGURE_INSTRUCTION_SINE_TABLE_H_\n\n"
      "#include \"figure/instruction_sine.h\"\n\n"
      "namespace gratings {\n\n"
      "inline constexpr std::int32_t kSineTableMaxT = %ld;\n"
      "inline constexpr std::int64_t kSineTableMaxPeriod = %ld;\n\n"
      "inline constexpr SineTableEntry kSineTable[] = {\n",
      max_t, max_period, phases - extra, args.size(), entries.size(), extra, max_t, max_period);
  for (const auto& [a, s] : entries) {
    std::printf("    {0x%04X, 0x%016" PRIX64 ", 0x%04X, 0x%016" PRIX64 "},\n", a.sign_exponent,
                a.significand, s.sign_exponent, s.significand);
  }
  std::printf("};\n\n}  // namespace gratings\n\n#endif  // GRATINGS_FIGURE_INSTRUCTION_SINE_TABLE_H_\n");
  return 0;
}
