// DrawFigure against the literal loops: same raster, same error, for seeded random parameter
// sets and for the radii where the loops' behaviour changes; and DrawGreyFigure against
// DrawFigure on every one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "figure/draw_figure.h"
#include "figure/extended.h"
#include "figure/grey_raster.h"
#include "figure/grating_levels.h"
#include "figure/testing/literal_figure.h"
#include "support/drawn.h"

namespace gratings {
namespace {

// The grey drawing of `p` holds the blue byte of every pixel of `drawn`, its colour drawing,
// and stops with the same error; a figure that PaintsOnlyGrey has no other colour than greys.
void ExpectGreyIsBlueOf(const Drawn& drawn, const TFigureParams& p) {
  if (PaintsOnlyGrey(p)) {
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 500; ++x)
        if (drawn.Level(x, y) < 0) FAIL() << "not grey at (" << x << ", " << y << ")";
  }
  auto grey = std::make_unique<GreyRaster>();
  const std::optional<DrawingStop> stop = TryDrawGreyFigure(*grey, p);
  EXPECT_EQ(stop ? DrawingStopMessage(*stop) : "", drawn.error);
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x)
      if (grey->Level(x, y) != drawn.raster->Pixel(x, y).blue) {
        FAIL() << "grey drawing: first difference at (" << x << ", " << y << "): "
               << int(grey->Level(x, y)) << " instead of " << int(drawn.raster->Pixel(x, y).blue);
      }
}

// DrawFigure paints what the literal loops paint; DrawGreyFigure its blue bytes.
void ExpectSameAsLiteral(const TFigureParams& p) {
  SCOPED_TRACE(::testing::Message()
               << "pattern " << p.Pattern << " inset " << p.InsetLow << "-" << p.InsetHigh
               << "/" << p.InsetPeriod << " surround " << p.SurroundLow << "-" << p.SurroundHigh
               << "/" << p.SurroundPeriod << " r " << p.Radius << " bg " << p.Background);
  const Drawn fast = DrawWith(DrawFigure, p);
  const Drawn literal = DrawWith([](TCanvas& c, const TFigureParams& q) { LiteralDrawFigure(c, q); }, p);
  EXPECT_EQ(fast.error, literal.error);
  ExpectGreyIsBlueOf(fast, p);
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

// A whole number from the environment variable `name`, or `otherwise` when it is not set.
unsigned long EnvironmentNumber(const char* name, unsigned long otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::stoul(text) : otherwise;
}

// 50 sets on every run; scripts/oracle-stress.sh runs as many as asked, from any seed, through
// GRATINGS_ORACLE_SETS and GRATINGS_ORACLE_SEED.
TEST(DrawFigureOracle, RandomParameterSets) {
  Generator gen(static_cast<std::uint32_t>(EnvironmentNumber("GRATINGS_ORACLE_SEED", 20261215)));
  const unsigned long sets = EnvironmentNumber("GRATINGS_ORACLE_SETS", 50);
  for (unsigned long i = 0; i < sets; ++i) ExpectSameAsLiteral(gen.Params());
}

// A pattern number that names no grating paints the background alone, whatever its level.
TEST(DrawFigureOracle, PatternsWithoutAGrating) {
  for (const std::int32_t pattern : {-1, 3, 2147483647}) {
    for (const std::int32_t background : {0, 128, 300, -5}) {
      TFigureParams p;
      p.Pattern = pattern;
      p.Background = background;
      ExpectSameAsLiteral(p);
    }
  }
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

// Plaids whose gratings are exactly 0 in real numbers at some quarter turns: the midpoint of
// an even range -L..L, the crest of -H..0, the trough of 0..H. The extended evaluation lands a
// little above or below 0 there, and the half level trunc(v / 2) is 0 on either side, so 0 is
// no level boundary; any rule that took it for one, or took the wrong level there, shows here.
TEST(DrawFigureOracle, PlaidsWithHalfLevelsAroundZero) {
  const struct {
    std::int32_t low, high, period;
  } gratings[] = {{-100, 100, 8}, {-254, 0, 12}, {0, 254, 16}, {-2, 2, 4}, {-40, 40, -20}};
  // The rows do reach both sides of 0 in extended arithmetic.
  bool below = false, above = false;
  X87Scope scope;
  for (const auto& g : gratings) {
    for (std::int32_t t = 0; t <= 500; ++t) {
      const Extended v = GratingValue(t, {g.low, g.high, g.period});
      below = below || (v < 0 && v > -1e-9);
      above = above || (v > 0 && v < 1e-9);
    }
  }
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
  for (const auto& surround : gratings) {
    for (const auto& inset : gratings) {
      TFigureParams p;
      p.Pattern = 0;
      p.SurroundLow = surround.low;
      p.SurroundHigh = surround.high;
      p.SurroundPeriod = surround.period;
      p.InsetLow = inset.low;
      p.InsetHigh = inset.high;
      p.InsetPeriod = inset.period;
      p.Background = 77;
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
