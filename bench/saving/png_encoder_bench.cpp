// BM_EncodePng: a figure's PNG file from its picture, for each pattern at the window's
// defaults, beside BM_DeflateFloor, zlib's one-call deflate of the same filtered bytes at the
// same level and strategy: what is left when only compression is counted. BM_EncodePng/
// coloured is a figure with levels outside 0-255, stored in colour. BM_EncodeBmp is the
// BMP file of the same picture. All are read as multiples of BM_RasterFill from the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/raster_fill_bench.h"
#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/figure_params.h"
#include "figure/raster.h"
#include "saving/bmp_encoder.h"
#include "saving/png_encoder.h"

namespace gratings {
namespace {

// 0-2: the pattern at the window's defaults; 3: a plaid with levels beyond the greys.
std::unique_ptr<Raster> Figure(std::int64_t which) {
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  TFigureParams params;
  params.Pattern = static_cast<std::int32_t>(which % 3);
  if (which == 3) {
    params.Radius = 150;
    params.InsetLow = -20;
    params.InsetHigh = 300;
  }
  DrawFigure(canvas, params);
  return raster;
}

void BM_EncodePng(benchmark::State& state) {
  const auto raster = Figure(state.range(0));
  const PngText texts[] = {{"Software", "gratings-render"},
                           {"gratings-parameters", "pattern=plaid\nradius=100\n"}};
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(*raster, texts));
}
BENCHMARK(BM_EncodePng)->ArgName("figure")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_DeflateFloor(benchmark::State& state) {
  const FilteredImage image = FilterForPng(*Figure(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DeflatePngData(image));
}
BENCHMARK(BM_DeflateFloor)->ArgName("figure")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_EncodeBmp(benchmark::State& state) {
  const auto raster = Figure(1);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeBmp(*raster));
}
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gratings
