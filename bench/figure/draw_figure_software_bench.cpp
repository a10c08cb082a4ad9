// DrawFigure with the software arithmetic, timed in the same run as the x87 one. This file and
// the figure's sources are compiled a second time for it with GRATINGS_ARITHMETIC_SOFTWARE and
// their namespace renamed (bench/figure/CMakeLists.txt), so both DrawFigures live in one
// program; draw_figure_bench.cpp registers these next to its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "figure/draw_figure.h"
#include "figure/extended.h"
#include "runtime/errors.h"

#ifdef GRATINGS_EXTENDED_X87
#error "this copy of the figure must be built with the software arithmetic"
#endif

namespace gratings {

void RegisterSoftwareDrawFigureBenchmarks() {
  const struct {
    const char* name;
    std::int32_t pattern;
  } cases[] = {{"BM_DrawFigureSoftware/plaid", 0},
               {"BM_DrawFigureSoftware/vertical", 1},
               {"BM_DrawFigureSoftware/horizontal", 2}};
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark(c.name, [pattern = c.pattern](benchmark::State& state) {
      TFigureParams params;
      params.Pattern = pattern;
      auto raster = std::make_unique<Raster>();
      TCanvas canvas(*raster);
      for (auto _ : state) {
        DrawFigure(canvas, params);
        benchmark::DoNotOptimize(raster->Bytes());
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace gratings
