// DrawFigure against the literal loops: same raster, same error, for seeded random parameter
// sets and for the radii where the loops' behaviour changes.
#include <gtest/gtest.h>

#include <random>

#include "figure/draw_figure.h"
#include "figure/testing/literal_figure.h"
#include "support/drawn.h"

namespace gratings {
namespace {

void ExpectSameAsLiteral(const TFigureParams& p) {
  SCOPED_TRACE(::testing::Message()
               << "pattern " << p.Pattern << " inset " << p.InsetLow << "-" << p.InsetHigh
               << "/" << p.InsetPeriod << " surround " << p.SurroundLow << "-" << p.SurroundHigh
               << "/" << p.SurroundPeriod << " r " << p.Radius << " bg " << p.Background);
  const Drawn fast = DrawWith(DrawFigure, p);
  const Drawn literal = DrawWith([](TCanvas& c, const TFigureParams& q) { LiteralDrawFigure(c, q); }, p);
  EXPECT_EQ(fast.error, literal.error);
  if (*fast.raster == *literal.raster) return;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x)
      if (fast.raster->Pixel(x, y) != literal.raster->Pixel(x, y)) {
        const Rgb a = fast.raster->Pixel(x, y), b = literal.raster->Pixel(x, y);
        FAIL() << "first difference at (" << x << ", " << y << "): " << int(a.red) << " "
               << int(a.green) << " " << int(a.blue) << " instead of " << int(b.red) << " "
               << int(b.green) << " " << int(b.blue);
      }
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  std::int32_t Any() { return std::int32_t(std::uint32_t(rng_())); }
  std::int32_t Between(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }
  bool OneIn(int n) { return Between(1, n) == 1; }

  std::int32_t Level() {
    switch (Between(0, 3)) {
      case 0: return Any();
      case 1: return Between(-300, 600);
      default: return Between(0, 255);
    }
  }
  std::int32_t Period() {
    switch (Between(0, 9)) {
      case 0: return 0;
      case 1: return Between(-1, 1);
      case 2: return Any();
      case 3: return -Between(1, 64);
      default: return Between(1, 80);
    }
  }
  std::int32_t Radius() {
    switch (Between(0, 9)) {
      case 0: return -Between(1, 1000);
      case 1: return Between(251, 400);
      case 2: return Any();
      default: return Between(0, 250);
    }
  }
  TFigureParams Params() {
    TFigureParams p;
    p.Pattern = Between(0, 2);
    p.InsetLow = Level();
    p.InsetHigh = OneIn(5) ? p.InsetLow : Level();
    p.SurroundLow = Level();
    p.SurroundHigh = Level();
    p.InsetPeriod = Period();
    p.SurroundPeriod = OneIn(4) ? Period() : Between(1, 80);
    p.Radius = Radius();
    p.Background = Level();
    return p;
  }

 private:
  std::mt19937 rng_;
};

TEST(DrawFigureOracle, RandomParameterSets) {
  Generator gen(20261215);
  for (int i = 0; i < 300; ++i) ExpectSameAsLiteral(gen.Params());
}

TEST(DrawFigureOracle, BoundaryRadii) {
  const std::int32_t radii[] = {-2147483647 - 1, -1, 0, 1, 250, 353, 354, 32767, 32768, 46340,
                                46341, 46342, 2147483397, 2147483398, 2147483647};
  for (std::int32_t r : radii) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      TFigureParams p;
      p.Pattern = pattern;
      p.Radius = r;
      p.InsetPeriod = 7;
      ExpectSameAsLiteral(p);
      p.InsetPeriod = 0;
      ExpectSameAsLiteral(p);
    }
  }
}

TEST(DrawFigureOracle, LargeRadiiThatStopInTheFirstColumns) {
  Generator gen(7);
  for (int i = 0; i < 12; ++i) {
    TFigureParams p;
    p.Pattern = i % 3;
    p.Radius = gen.Between(32768, 2147483397);
    ExpectSameAsLiteral(p);
  }
}

}  // namespace
}  // namespace gratings
