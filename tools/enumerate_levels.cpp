// Proof by enumeration that the software sine gives the figure's levels exactly (x86 only: it
// asks the x87 unit).
//
// For every phase A = ((t * pi) * 2) / P with 1 <= t <= MAX_T and 1 <= P <= MAX_PERIOD, the
// unit's sine S_u = fsin(A) and the software one S_s = InstructionSin(A) are compared. Where
// they are the same bits every level is the same, the rest of the arithmetic being the same.
// Where they differ, every grating with 0 <= Low, High <= 255 is checked, for A and for -A
// (negative t or P), whose sines are -S_u and -S_s:
//
//   value V = ((S + 1) * ((High - Low) / 2)) + Low, each step rounded as the figure does;
//   line level round(V) ties to even (the line patterns), half level trunc(V / 2) (the plaid,
//   whose pixel is the sum of two half levels).
//
// Both levels are constant between consecutive multiples of 1/2 of V. With u = (S + 1) * H,
// V = round(u + Low) lies within 2^-55 of u + Low (|V| < 512), and the two u lie within 2^-54
// of each other; so when both u lie farther than 2^-45 from every multiple of 1/2, no Low can
// give the two values different levels, and only the remaining (S, High - Low) are tried with
// every Low. Prints each (t, P, Low, High) whose level differs, then the counts; exits 1 if
// any differs.
//
// usage: enumerate_levels [--without-table] MAX_T MAX_PERIOD [THREADS]
// --without-table compares ModelSin, the software sine alone, instead: it shows what the
// table's entries are for.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "figure/instruction_sine.h"
#include "figure/software_extended.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "enumerate_levels compares with the x87 unit: build it on x86"
#endif

namespace {

using gratings::SoftExtended;

long double ToLong(const SoftExtended& x) {
  long double v = 0;
  const auto bytes = x.Bytes();
  std::memcpy(&v, bytes.data(), 10);
  return v;
}
SoftExtended FromLong(long double v) {
  std::array<std::uint8_t, 10> bytes;
  std::memcpy(bytes.data(), &v, 10);
  return SoftExtended::FromBytes(bytes);
}

long double UnitSin(long double v) {
  asm("fsin" : "+t"(v));
  return v;
}
std::int64_t RoundToEven(long double v) {
  std::int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
}
std::int64_t Trunc(long double v) {
  std::int64_t r;
  asm("fisttpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
}
void SetControlWord() {
  const std::uint16_t cw = 0x037F;  // 64-bit precision, round to nearest even
  asm volatile("fldcw %0" : : "m"(cw));
}

struct Counts {
  long long phases = 0, sines_differ = 0, pairs_tried = 0, gratings_tried = 0;
  long long line_differ = 0, half_differ = 0;
};

std::mutex print_mutex;

// Every grating 0 <= Low, High <= 255 for the sine pair (a, b) at (t, P).
// Differences are printed unless `quiet`.
void CheckPair(long double a, long double b, long t, long period, Counts& c, bool quiet = false) {
  const long double la = a + 1.0L, lb = b + 1.0L;
  if (la == lb) return;
  ++c.pairs_tried;
  for (int d = -255; d <= 255; ++d) {
    const long double h = static_cast<long double>(d) / 2.0L;
    const long double ua = la * h, ub = lb * h;
    if (ua == ub) continue;
    const auto far = [](long double u) {
      const long double w = u * 2.0L;
      return std::fabs(w - std::nearbyint(w)) > 0x1p-44L;  // u farther than 2^-45 from k/2
    };
    if (far(ua) && far(ub)) continue;
    for (int low = std::max(0, -d); low <= std::min(255, 255 - d); ++low) {
      ++c.gratings_tried;
      const long double va = ua + static_cast<long double>(low);
      const long double vb = ub + static_cast<long double>(low);
      const bool line = RoundToEven(va) != RoundToEven(vb);
      const bool half = Trunc(va / 2.0L) != Trunc(vb / 2.0L);
      if (!line && !half) continue;
      c.line_differ += line;
      c.half_differ += half;
      if (quiet) continue;
      std::lock_guard lock(print_mutex);
      std::printf("t %ld P %ld Low %d High %d: %s%s differs (S unit %.21Lg, software %.21Lg)\n", t,
                  period, low, low + d, line ? "line level " : "", half ? "half level " : "", a,
                  b);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool without_table = argc > 1 && std::strcmp(argv[1], "--without-table") == 0;
  if (without_table) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--without-table] MAX_T MAX_PERIOD [THREADS]\n", argv[0]);
    return 2;
  }
  const auto sine = without_table ? &gratings::ModelSin : &gratings::InstructionSin;
  {
    // The check itself finds a difference where there is one: sines 1 and 1 - 2^-63 give
    // values 2 and 2 - 2^-63 for Low 0, High 2, whose half levels are 1 and 0.
    SetControlWord();
    Counts known;
    CheckPair(1.0L, 1.0L - 0x1p-63L, 0, 0, known, /*quiet=*/true);
    if (known.half_differ == 0) {
      std::fprintf(stderr, "the level check misses a known difference\n");
      return 1;
    }
  }
  const long max_t = std::atol(argv[1]);
  const long max_period = std::atol(argv[2]);
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  std::atomic<long> next_period{1};
  std::vector<Counts> counts(threads);
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      SetControlWord();
      Counts& c = counts[w];
      const long double pi = ToLong(SoftExtended::FromBytes(
          {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40}));
      for (long period; (period = next_period.fetch_add(64)) <= max_period;) {
        for (long p = period; p < period + 64 && p <= max_period; ++p) {
          const long double divisor = static_cast<long double>(p);
          for (long t = 1; t <= max_t; ++t) {
            const long double phase = ((static_cast<long double>(t) * pi) * 2.0L) / divisor;
            const long double unit = UnitSin(phase);
            const long double soft = ToLong(sine(FromLong(phase), nullptr));
            ++c.phases;
            if (unit == soft) continue;
            ++c.sines_differ;
            CheckPair(unit, soft, t, p, c);     // A
            CheckPair(-unit, -soft, -t, p, c);  // -A: t or P negated
          }
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  Counts total;
  for (const Counts& c : counts) {
    total.phases += c.phases;
    total.sines_differ += c.sines_differ;
    total.pairs_tried += c.pairs_tried;
    total.gratings_tried += c.gratings_tried;
    total.line_differ += c.line_differ;
    total.half_differ += c.half_differ;
  }
  std::printf(
      "1 <= t <= %ld, 1 <= P <= %ld (and their negatives): %lld phases, sines differ on %lld;\n"
      "%lld sine pairs whose S + 1 differ, %lld (S, Low, High) tried one by one;\n"
      "line levels differing: %lld, half levels differing: %lld\n",
      max_t, max_period, total.phases, total.sines_differ, total.pairs_tried,
      total.gratings_tried, total.line_differ, total.half_differ);
  return total.line_differ + total.half_differ == 0 ? 0 : 1;
}
