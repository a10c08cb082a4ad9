// Speed of a redraw. BM_RasterFill (one memset over the raster) is the floor every redraw pays;
// the others are read as multiples of it.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/raster_fill_bench.h"
#include "figure/draw_figure.h"
#include "figure/testing/literal_figure.h"
#include "runtime/errors.h"

#ifdef GRATINGS_BENCH_SOFTWARE_COPY
// draw_figure_software_bench.cpp: DrawFigure with the software arithmetic, for the same
// default figures as BM_DrawFigure.
namespace gratings_software {
void RegisterSoftwareDrawFigureBenchmarks();
}
#endif

namespace gratings {
namespace {

BENCHMARK(BM_RasterFill);

template <typename Draw>
void Run(benchmark::State& state, Draw draw, TFigureParams params) {
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  for (auto _ : state) {
    try {
      draw(canvas, params);
    } catch (const Exception&) {
      // Inputs that stop part-way are timed up to their error.
    }
    benchmark::DoNotOptimize(raster->Bytes());
    benchmark::ClobberMemory();
  }
}

TFigureParams Pattern(std::int32_t pattern) {
  TFigureParams p;
  p.Pattern = pattern;
  return p;
}

// Every row of the plaid differs and the disk is as large as the picture allows, so no row
// can be reused; levels far outside 0-255.
TFigureParams PlaidDistinctRows() {
  TFigureParams p = Pattern(0);
  p.SurroundLow = -1000000007;
  p.SurroundHigh = 1000000009;
  p.SurroundPeriod = 1009;
  p.InsetLow = -900000011;
  p.InsetHigh = 900000013;
  p.InsetPeriod = 997;
  p.Radius = 353;
  return p;
}

TFigureParams WithRadius(std::int32_t pattern, std::int32_t r) {
  TFigureParams p = Pattern(pattern);
  p.Radius = r;
  return p;
}

void RegisterAll() {
  const auto fast = [](TCanvas& c, const TFigureParams& p) { DrawFigure(c, p); };
  const auto literal = [](TCanvas& c, const TFigureParams& p) { LiteralDrawFigure(c, p); };
  const struct {
    const char* name;
    TFigureParams params;
  } fast_cases[] = {
      {"BM_DrawFigure/plaid", Pattern(0)},
      {"BM_DrawFigure/vertical", Pattern(1)},
      {"BM_DrawFigure/horizontal", Pattern(2)},
      {"BM_DrawFigureWorst/plaid_distinct_rows", PlaidDistinctRows()},
      {"BM_DrawFigureWorst/plaid_radius_32767", WithRadius(0, 32767)},
      {"BM_DrawFigureWorst/plaid_radius_2147483397", WithRadius(0, 2147483397)},
      {"BM_DrawFigureWorst/vertical_radius_250", WithRadius(1, 250)},
      {"BM_DrawFigureWorst/vertical_radius_46341", WithRadius(1, 46341)},
      {"BM_DrawFigureWorst/horizontal_radius_2147483397", WithRadius(2, 2147483397)},
  };
  for (const auto& c : fast_cases) {
    benchmark::RegisterBenchmark(c.name, [=](benchmark::State& s) { Run(s, fast, c.params); })
        ->Unit(benchmark::kMicrosecond);
  }
#ifdef GRATINGS_BENCH_SOFTWARE_COPY
  gratings_software::RegisterSoftwareDrawFigureBenchmarks();
#endif
  benchmark::RegisterBenchmark("BM_DrawFigureLiteral/plaid",
                               [=](benchmark::State& s) { Run(s, literal, Pattern(0)); })
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace gratings

int main(int argc, char** argv) {
  gratings::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
