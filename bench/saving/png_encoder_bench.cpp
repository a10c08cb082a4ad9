// BM_EncodePng: a figure's PNG file from its picture, for each pattern at the window's
// defaults, beside BM_DeflateFloor, zlib's one-call deflate of the same filtered bytes at the
// same level and strategy: what is left when only compression is counted. BM_EncodeBmp is the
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

std::unique_ptr<Raster> Figure(std::int32_t pattern) {
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  TFigureParams params;
  params.Pattern = pattern;
  DrawFigure(canvas, params);
  return raster;
}

void BM_EncodePng(benchmark::State& state) {
  const auto raster = Figure(static_cast<std::int32_t>(state.range(0)));
  const PngText texts[] = {{"Software", "gratings-render"},
                           {"gratings-parameters", "pattern=plaid\nradius=100\n"}};
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(*raster, texts));
}
BENCHMARK(BM_EncodePng)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DeflateFloor(benchmark::State& state) {
  const FilteredImage image = FilterForPng(*Figure(static_cast<std::int32_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(DeflatePngData(image.bytes));
}
BENCHMARK(BM_DeflateFloor)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_EncodeBmp(benchmark::State& state) {
  const auto raster = Figure(1);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeBmp(*raster));
}
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gratings
