// Converting the picture to its 32-bit display form, once per redraw; read as a multiple of
// BM_RasterFill.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "window/display_pixels.h"
#include "figure/draw_figure.h"

namespace gratings {
namespace {

void BM_DisplayConversionBy(benchmark::State& state, PixelConversion how) {
  if (!Supported(how)) {
    state.SkipWithError("not supported by this processor");
    return;
  }
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  DrawFigure(canvas, TFigureParams{});
  auto display = std::make_unique<std::uint32_t[]>(kDisplayPixels);
  for (auto _ : state) {
    BgrToXrgb(raster->Bytes(), kDisplayPixels, display.get(), how);
    benchmark::DoNotOptimize(display.get());
    benchmark::ClobberMemory();
  }
}

// The conversion the window uses; BM_DisplayConversionBy/* time each way on its own.
void BM_DisplayConversion(benchmark::State& state) {
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  DrawFigure(canvas, TFigureParams{});
  auto display = std::make_unique<std::uint32_t[]>(kDisplayPixels);
  for (auto _ : state) {
    RasterToXrgb(*raster, display.get());
    benchmark::DoNotOptimize(display.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisplayConversion)->Unit(benchmark::kMicrosecond);

// The floor under any conversion: copying a finished display buffer (1,000,000 bytes) into
// another, with no shuffling at all. The conversion writes as much and reads three quarters
// of it, so it cannot be much faster than this.
void BM_DisplayBufferCopy(benchmark::State& state) {
  auto from = std::make_unique<std::uint32_t[]>(kDisplayPixels);
  auto to = std::make_unique<std::uint32_t[]>(kDisplayPixels);
  std::memset(from.get(), 0x80, kDisplayPixels * sizeof(std::uint32_t));
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), kDisplayPixels * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisplayBufferCopy)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_DisplayConversionBy, portable, PixelConversion::kPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DisplayConversionBy, ssse3, PixelConversion::kSsse3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DisplayConversionBy, avx2, PixelConversion::kAvx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DisplayConversionBy, avx512vbmi, PixelConversion::kAvx512Vbmi)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gratings
