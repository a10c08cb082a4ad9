// BM_RasterFill: one memset over the raster, the floor every redraw pays. Each benchmark
// executable registers it, so that its other figures can be read as multiples of it from the
// same run.
#ifndef GRATINGS_BENCH_COMMON_RASTER_FILL_BENCH_H_
#define GRATINGS_BENCH_COMMON_RASTER_FILL_BENCH_H_

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "figure/raster.h"

namespace gratings {

inline void BM_RasterFill(benchmark::State& state) {
  auto raster = std::make_unique<Raster>();
  for (auto _ : state) {
    std::memset(raster->Bytes(), 0x80, Raster::kByteCount);
    benchmark::DoNotOptimize(raster->Bytes());
    benchmark::ClobberMemory();
  }
}

}  // namespace gratings

#endif  // GRATINGS_BENCH_COMMON_RASTER_FILL_BENCH_H_
