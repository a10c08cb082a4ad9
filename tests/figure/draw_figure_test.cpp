// The figures and behaviours the drawing must reproduce exactly, checked on DrawFigure.
#include "figure/draw_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "figure/extended.h"
#include "figure/grating_levels.h"
#include "support/drawn.h"

namespace gratings {
namespace {

const char* const kInvalidOp = "不正な浮動小数点数演算命令";
const char* const kZeroDivide = "0 による浮動小数点数除算";

Drawn Draw(const TFigureParams& p) { return DrawWith(DrawFigure, p); }

TFigureParams With(std::int32_t pattern) {
  TFigureParams p;
  p.Pattern = pattern;
  return p;
}

// One table for the listed pixel levels: pattern changes, pixel, expected grey level.
struct PixelCase {
  const char* what;
  TFigureParams params;
  int x, y, level;
};

std::vector<PixelCase> ListedPixels() {
  std::vector<PixelCase> cases;
  // Vertical defaults: surround levels of columns 0..40 (row 0 lies outside the inset).
  const int surround[41] = {128, 152, 176, 198, 218, 234, 245, 253, 255, 253, 245, 234, 218, 198,
                            176, 152, 127, 103, 79,  57,  37,  21,  10,  2,   0,   2,   10,  21,
                            37,  57,  79,  103, 128, 152, 176, 198, 218, 234, 245, 253, 255};
  for (int x = 0; x <= 40; ++x) cases.push_back({"vertical surround", With(1), x, 0, surround[x]});
  // Vertical defaults: inset columns 151..157 on the centre row.
  const int inset[] = {0, 128, 255, 127, 0, 128, 255};
  for (int i = 0; i < 7; ++i) cases.push_back({"vertical inset", With(1), 151 + i, 250, inset[i]});
  // Horizontal is the vertical transposed.
  cases.push_back({"horizontal surround", With(2), 0, 16, 127});
  cases.push_back({"horizontal surround", With(2), 0, 32, 128});
  // Plaid defaults.
  cases.push_back({"plaid corner", With(0), 0, 0, 126});
  cases.push_back({"plaid surround", With(0), 100, 250, 112});
  cases.push_back({"plaid inset", With(0), 151, 250, 63});
  cases.push_back({"plaid inset", With(0), 349, 250, 190});
  cases.push_back({"plaid on the circle", With(0), 150, 250, 126});
  cases.push_back({"plaid on the circle", With(0), 350, 250, 126});
  // Ties go to the even neighbour; reversed ranges round the other way.
  TFigureParams p = With(1);
  p.SurroundHigh = 253;
  cases.push_back({"range 0-253, column 0", p, 0, 0, 126});
  p = With(1);
  p.SurroundLow = 255;
  p.SurroundHigh = 0;
  cases.push_back({"range 255-0, column 16", p, 16, 0, 128});
  cases.push_back({"range 255-0, column 32", p, 32, 0, 127});
  // Low = High: uniform; the plaid loses one from an odd level.
  p = With(1);
  p.SurroundLow = p.SurroundHigh = 77;
  cases.push_back({"uniform vertical", p, 3, 5, 77});
  p.Pattern = 0;
  cases.push_back({"uniform plaid", p, 3, 5, 76});
  return cases;
}

TEST(DrawFigure, ListedPixelLevels) {
  for (const PixelCase& c : ListedPixels()) {
    SCOPED_TRACE(::testing::Message() << c.what << " at (" << c.x << ", " << c.y << ")");
    const Drawn d = Draw(c.params);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.Level(c.x, c.y), c.level);
  }
}

// Which rows of a column carry the inset, found with uniform, distinct inset and surround.
std::vector<int> InsetRows(const Drawn& d, int x) {
  std::vector<int> rows;
  for (int y = 0; y < 500; ++y)
    if (d.Level(x, y) == 77) rows.push_back(y);
  return rows;
}

TEST(DrawFigure, VerticalInsetGeometry) {
  TFigureParams p = With(1);
  p.InsetLow = p.InsetHigh = 77;
  p.SurroundLow = p.SurroundHigh = 200;
  const Drawn d = Draw(p);
  struct {
    int x, first, last;  // first > last: no inset row
  } columns[] = {{250, 150, 349}, {150, 1, 0}, {350, 1, 0}, {151, 236, 263}, {200, 163, 336}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.x);
    const std::vector<int> rows = InsetRows(d, c.x);
    if (c.first > c.last) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), c.first);
    EXPECT_EQ(rows.back(), c.last);
    EXPECT_EQ(int(rows.size()), c.last - c.first + 1);
  }
}

TEST(DrawFigure, SmallRadii) {
  TFigureParams p;
  p.InsetLow = p.InsetHigh = 77;
  p.SurroundLow = p.SurroundHigh = 200;
  struct {
    int pattern, radius;
    std::vector<std::pair<int, int>> inset;  // every pixel with the inset level
  } cases[] = {
      {0, 0, {{250, 250}}},
      {1, 0, {}},
      {2, 0, {}},
      {0, 1, {{249, 250}, {250, 249}, {250, 250}, {250, 251}, {251, 250}}},
      {1, 1, {{250, 249}, {250, 250}}},
      {2, 1, {{249, 250}, {250, 250}}},
      {0, -1, {}},
      {1, -5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern << " r " << c.radius);
    p.Pattern = c.pattern;
    p.Radius = c.radius;
    const Drawn d = Draw(p);
    ASSERT_EQ(d.error, "");
    std::vector<std::pair<int, int>> found;
    for (int x = 0; x < 500; ++x)
      for (int y = 0; y < 500; ++y) {
        const int level = d.Level(x, y);
        if (level == (c.pattern == 0 ? 76 : 77)) found.push_back({x, y});
        else EXPECT_EQ(level, 200) << x << "," << y;
      }
    EXPECT_EQ(found, c.inset);
  }
}

TEST(DrawFigure, HorizontalIsVerticalTransposed) {
  std::vector<TFigureParams> sets = {With(1)};
  TFigureParams p = With(1);
  p.InsetPeriod = 7;
  p.SurroundPeriod = -13;
  p.Radius = 263;
  p.InsetLow = 300;
  p.SurroundHigh = -40;
  sets.push_back(p);
  p.Radius = 46341;  // stops part-way with columns painted
  sets.push_back(p);
  p.Radius = 100;
  p.InsetPeriod = 0;
  sets.push_back(p);
  for (TFigureParams v : sets) {
    v.Pattern = 1;
    TFigureParams h = v;
    h.Pattern = 2;
    const Drawn dv = Draw(v), dh = Draw(h);
    EXPECT_EQ(dv.error, dh.error);
    for (int x = 0; x < 500; ++x)
      for (int y = 0; y < 500; ++y)
        ASSERT_EQ(dv.raster->Pixel(x, y), dh.raster->Pixel(y, x)) << x << "," << y;
  }
}

TEST(DrawFigure, NoBackgroundRemainsAfterACompleteFigure) {
  for (int pattern = 0; pattern < 3; ++pattern) {
    TFigureParams p = With(pattern);
    p.Background = 300;  // not a grey: no grating pixel can have its colour
    const Drawn d = Draw(p);
    ASSERT_EQ(d.error, "");
    for (int x = 0; x < 500; ++x)
      for (int y = 0; y < 500; ++y) ASSERT_NE(d.Level(x, y), -1) << pattern << ": " << x << "," << y;
  }
}

TEST(DrawFigure, PlaidWithDefaultsStaysWithin0To254AndLargeRadiusIsAllInset) {
  const Drawn d = Draw(With(0));
  for (int x = 0; x < 500; ++x)
    for (int y = 0; y < 500; ++y) ASSERT_LE(d.Level(x, y), 254);
  TFigureParams p = With(0);
  p.Radius = 354;
  p.SurroundLow = p.SurroundHigh = 200;  // would show as 200 anywhere the surround remained
  const Drawn all = Draw(p);
  const Grating inset{0, 255, 4};
  for (int x = 0; x < 500; ++x)
    for (int y = 0; y < 500; ++y)
      ASSERT_EQ(all.Level(x, y), HalfLevel(x, inset) + HalfLevel(y, inset)) << x << "," << y;
}

TEST(DrawFigure, LevelsOutsideTheGreyRangePaintTheWrappedColourValue) {
  TFigureParams p = With(1);
  p.SurroundLow = p.SurroundHigh = 256;  // 256 * 65793 = 0x1010100: red 0, green 1, blue 1
  p.Radius = -1;
  EXPECT_EQ(Draw(p).raster->Pixel(10, 10), (Rgb{0, 1, 1}));
  p.SurroundLow = p.SurroundHigh = -1;  // wraps to 0xFFFEFEFF
  EXPECT_EQ(Draw(p).raster->Pixel(10, 10), (Rgb{0xFF, 0xFE, 0xFE}));
}

// Errors: the message, and what stays painted.
TEST(DrawFigure, PeriodZeroStopsPartWay) {
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    TFigureParams p = With(pattern);
    p.Background = 99;
    p.SurroundPeriod = 0;  // at t = 0: 0/0, right after the background fill
    Drawn d = Draw(p);
    EXPECT_EQ(d.error, kInvalidOp);
    for (int i = 0; i < 500; i += 7) EXPECT_EQ(d.Level(i, 499 - i), 99);

    p = With(pattern);
    p.Background = 99;
    p.InsetPeriod = 0;  // after the whole surround, at 250 - r = 150
    d = Draw(p);
    EXPECT_EQ(d.error, kZeroDivide);
    TFigureParams no_inset = With(pattern);
    no_inset.Radius = -1;
    const Drawn surround = Draw(no_inset);
    for (int x = 0; x < 500; ++x)
      for (int y = 0; y < 500; ++y) {
        const bool in_disk = (x - 250) * (x - 250) + (y - 250) * (y - 250) <= 100 * 100;
        const int want = pattern == 0 && in_disk ? 99 : surround.Level(x, y);
        ASSERT_EQ(d.Level(x, y), want) << x << "," << y;
      }

    p.Radius = 250;  // the first inset coordinate is 0: 0/0
    EXPECT_EQ(Draw(p).error, kInvalidOp);
    p.Radius = -3;  // no inset loop, nothing raised
    EXPECT_EQ(Draw(p).error, "");
  }
}

TEST(DrawFigure, WrappedSquareRootsRaiseTheInvalidOperation) {
  struct {
    int pattern, radius;
    const char* error;
  } cases[] = {
      {0, 32767, ""},        {0, 32768, kInvalidOp}, {1, 46340, ""},
      {1, 46341, kInvalidOp}, {2, 46341, kInvalidOp}, {0, 2147483397, kInvalidOp},
      {1, 2147483397, kInvalidOp}, {1, 2147483398, ""}, {0, 2147483647, ""},
  };
  for (const auto& c : cases) {
    TFigureParams p = With(c.pattern);
    p.Radius = c.radius;
    EXPECT_EQ(Draw(p).error, c.error) << c.pattern << " r " << c.radius;
  }
}

// TryDrawFigure keeps as a value what DrawFigure throws: the same kind and message, the same
// picture painted until then.
TEST(DrawFigure, TryDrawFigureKeepsTheErrorAsAValue) {
  struct {
    const char* what;
    int pattern, surround_period, inset_period, radius;
    std::optional<DrawingStop> stop;
  } cases[] = {
      {"finished", 0, 32, 4, 100, std::nullopt},
      {"surround period 0", 1, 0, 4, 100, DrawingStop::kInvalidOp},
      {"inset period 0", 2, 32, 0, 100, DrawingStop::kZeroDivide},
      {"wrapped square root", 0, 32, 4, 32768, DrawingStop::kInvalidOp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFigureParams p = With(c.pattern);
    p.SurroundPeriod = c.surround_period;
    p.InsetPeriod = c.inset_period;
    p.Radius = c.radius;
    const Drawn thrown = Draw(p);
    Raster raster;
    TCanvas canvas(raster);
    const std::optional<DrawingStop> stop = TryDrawFigure(canvas, p);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(stop ? DrawingStopMessage(*stop) : "", thrown.error);
    EXPECT_TRUE(raster == *thrown.raster);
  }
}

// On a raster holding anything, DrawOnNewPicture paints what a new white picture gets, also
// for a figure that stops part-way, in colour and in grey.
// Levels of about 10^8 at ordinary phases that the sine's last bit decides: the reference unit's
// on every build (the tables fix the sine there), and no note of uncertainty, since the tables
// cover every phase these figures paint.
TEST(DrawFigure, LevelsDecidedByTheSinesLastBitAreTheReferenceUnits) {
  struct Case {
    TFigureParams params;
    int x, y;
    std::int32_t level;
  };
  TFigureParams vertical;
  vertical.SurroundHigh = 206071512;
  vertical.SurroundPeriod = 719;
  TFigureParams plaid = vertical;
  plaid.Pattern = kPatternPlaid;
  plaid.SurroundHigh = 174627153;
  plaid.SurroundPeriod = 1061;
  for (const Case& c : {Case{vertical, 436, 0, 39171840}, Case{plaid, 72, 72, 2 * 61712265}}) {
    auto raster = std::make_unique<Raster>();
    FigureNotes notes;
    ASSERT_EQ(DrawOnNewPicture(*raster, c.params, &notes), std::nullopt);
    EXPECT_EQ(raster->Pixel(c.x, c.y), ColorToRgb(GreyColor(c.level))) << c.x << "," << c.y;
    EXPECT_FALSE(notes.sine_uncertain);
  }
  // Nor for the defaults of each pattern.
  for (const std::int32_t pattern : {kPatternPlaid, kPatternVertical, kPatternHorizontal}) {
    TFigureParams p;
    p.Pattern = pattern;
    auto raster = std::make_unique<Raster>();
    FigureNotes notes;
    DrawOnNewPicture(*raster, p, &notes);
    EXPECT_FALSE(notes.sine_uncertain) << pattern;
  }
}

TEST(DrawFigure, DrawOnNewPictureGivesTheNewPicturesFigure) {
  for (const auto& [inset_period, surround_period] :
       {std::pair{4, 32}, std::pair{0, 32}, std::pair{4, 0}}) {
    TFigureParams p = With(0);
    p.InsetPeriod = inset_period;
    p.SurroundPeriod = surround_period;
    const Drawn fresh = Draw(p);
    auto raster = std::make_unique<Raster>();
    std::memset(raster->Bytes(), 0x5A, Raster::kByteCount);
    const std::optional<DrawingStop> stop = DrawOnNewPicture(*raster, p);
    EXPECT_EQ(stop ? DrawingStopMessage(*stop) : "", fresh.error) << inset_period;
    EXPECT_TRUE(*raster == *fresh.raster) << inset_period << " " << surround_period;
    auto grey = std::make_unique<GreyRaster>();
    std::memset(grey->Bytes(), 0x5A, GreyRaster::kByteCount);
    EXPECT_EQ(DrawOnNewPicture(*grey, p), stop);
    for (int y = 0; y < 500; y += 7)
      for (int x = 0; x < 500; x += 3)
        ASSERT_EQ(grey->Level(x, y), fresh.raster->Pixel(x, y).blue) << x << "," << y;
  }
}

TEST(DrawFigure, PaintsOnlyGreyWhenTheFiveLevelsLieIn0To255) {
  EXPECT_TRUE(PaintsOnlyGrey(TFigureParams{}));
  std::int32_t TFigureParams::* const levels[] = {
      &TFigureParams::InsetLow, &TFigureParams::InsetHigh, &TFigureParams::SurroundLow,
      &TFigureParams::SurroundHigh, &TFigureParams::Background};
  for (const auto level : levels) {
    for (const auto& [value, grey] : {std::pair{0, true}, {255, true}, {-1, false}, {256, false}}) {
      TFigureParams p;
      p.*level = value;
      EXPECT_EQ(PaintsOnlyGrey(p), grey) << value;
    }
  }
  TFigureParams p;
  p.Radius = -5;
  p.InsetPeriod = 0;
  p.Pattern = 7;
  EXPECT_TRUE(PaintsOnlyGrey(p));  // the other parameters do not matter
}

// A finished figure covers the whole picture: drawn over any bytes, it equals the figure drawn
// on white. (Memory owned by a caller, such as a NumPy array, is painted over as it is.)
TEST(DrawFigure, AFinishedFigurePaintsEveryPixel) {
  struct Case {
    const char* what;
    TFigureParams params;
  };
  const Case cases[] = {
      {"plaid", With(0)},
      {"vertical", With(1)},
      {"horizontal", With(2)},
      {"no grating", With(7)},
      {"plaid, colour levels", {.Pattern = 0, .InsetLow = -20, .InsetHigh = 300, .SurroundLow = 9,
                                .SurroundHigh = 700, .InsetPeriod = 7, .SurroundPeriod = 13,
                                .Radius = 120, .Background = 256}},
      {"vertical, no disk", {.Pattern = 1, .Radius = -5}},
      {"horizontal, disk past the edges", {.Pattern = 2, .Radius = 400}},
      {"plaid, period 1 and negative", {.Pattern = 0, .InsetPeriod = 1, .SurroundPeriod = -3}},
      {"vertical, huge radius", {.Pattern = 1, .Radius = 2147483647}},
  };
  for (const Case& c : cases) {
    const Drawn on_white = Draw(c.params);
    for (const std::uint8_t fill : {0x00, 0x5A, 0xFF}) {
      auto raster = std::make_unique<Raster>();
      std::fill(raster->Bytes(), raster->Bytes() + Raster::kByteCount, fill);
      TCanvas canvas(*raster);
      try {
        DrawFigure(canvas, c.params);
      } catch (const Exception& e) {
        ADD_FAILURE() << c.what << ": " << e.Message();
      }
      EXPECT_TRUE(*raster == *on_white.raster) << c.what << " over " << int(fill);
    }
  }
}

TEST(DrawFigure, KeepsTheCallersX87ControlWord) {
  const std::uint16_t before = CurrentX87ControlWord();
  const Drawn reference = Draw(With(1));
  // Double precision, rounding down: a caller that left the unit so must not change a picture.
  const std::uint16_t odd = 0x067F;
  SetX87ControlWord(odd);
  const Drawn under_odd = Draw(With(1));
  TFigureParams bad = With(1);
  bad.InsetPeriod = 0;
  const Drawn failed = Draw(bad);
  const std::uint16_t after = CurrentX87ControlWord();
  SetX87ControlWord(before);
#ifdef GRATINGS_X87
  EXPECT_EQ(after, odd);
#else
  EXPECT_EQ(after, 0);  // no unit: no control word
#endif
  EXPECT_EQ(failed.error, kZeroDivide);
  EXPECT_TRUE(*reference.raster == *under_odd.raster);
}

}  // namespace
}  // namespace gratings
