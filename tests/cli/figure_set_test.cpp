// The order, texts and parameters of the figures a set walks, with and without a parameter
// file.
#include "cli/figure_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gratings {
namespace {

// Gives each parameter an axis with its default text as the one value, so a set built from these
// axes holds a single figure. Tests then replace the axes they want to sweep.
std::array<SweepAxis, kParameterCount> DefaultAxes() {
  std::array<SweepAxis, kParameterCount> axes;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    axes[k] = SweepAxis::Single(kParameters[k].kind,
                                kParameters[k].default_text);
  }
  return axes;
}

// The name must be a known key, because the lookup result is dereferenced without a check.
std::size_t Key(const char* name) { return *ParameterIndex(name); }

// Each figure as "index:text|text|..." for the keys that matter here.
std::vector<std::string> Walk(const FigureSet& set, const std::vector<const char*>& keys) {
  std::vector<std::string> out;
  SetFigure f;
  // Next() fills the same f at each step and returns false after the last figure, so the texts are
  // copied into the string before the next step.
  for (auto cursor = set.Walk(); cursor.Next(f);) {
    std::string s = std::to_string(f.index) + ":";
    for (const char* k : keys) s += f.values[Key(k)].text + "|";
    out.push_back(s);
  }
  return out;
}

// Tests that index axes by number rely on this order: 0 is pattern and 1 to 3 are inset-low,
// inset-high and surround-low.
TEST(FigureSetTest, KeysAreThePatternThenTheWindowsReadingOrder) {
  std::vector<std::string_view> keys;
  for (const Parameter& k : kParameters) keys.push_back(k.key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"pattern", "inset-low", "inset-high",
                                                 "surround-low", "surround-high", "inset-period",
                                                 "surround-period", "radius", "background"}));
}

TEST(FigureSetTest, PatternIsOutermostAndTheLastKeyVariesFastest) {
  auto axes = DefaultAxes();
  axes[Key("pattern")] = SweepAxis::Parse(ParameterKind::kPattern, "plaid,horizontal");
  axes[Key("inset-low")] = SweepAxis::Parse(ParameterKind::kNumber, "1,2");
  // A range includes its end and its members are written in decimal, so "$a:30:10" gives 10, 20
  // and 30. That makes 2 patterns * 2 inset-low values * 3 backgrounds = 12 figures.
  axes[Key("background")] = SweepAxis::Parse(ParameterKind::kNumber, "$a:30:10");
  const FigureSet set(std::move(axes), std::nullopt);
  EXPECT_EQ(set.Count(), 12u);
  EXPECT_EQ(Walk(set, {"pattern", "inset-low", "background", "radius"}),
            (std::vector<std::string>{
                "1:plaid|1|10|100|", "2:plaid|1|20|100|", "3:plaid|1|30|100|",
                "4:plaid|2|10|100|", "5:plaid|2|20|100|", "6:plaid|2|30|100|",
                "7:horizontal|1|10|100|", "8:horizontal|1|20|100|", "9:horizontal|1|30|100|",
                "10:horizontal|2|10|100|", "11:horizontal|2|20|100|", "12:horizontal|2|30|100|"}));
  EXPECT_TRUE(set.Varies(Key("background")));
  EXPECT_FALSE(set.Varies(Key("radius")));
}

TEST(FigureSetTest, ParamsCarryEveryValueToItsMember) {
  auto axes = DefaultAxes();
  // The numbers are all different, so two members filled from each other's key would make the
  // comparison fail.
  const char* texts[] = {"horizontal", "1", "2", "3", "4", "5", "6", "7", "8"};
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    axes[k] = SweepAxis::Single(k == 0 ? ParameterKind::kPattern : ParameterKind::kNumber, texts[k]);
  }
  const FigureSet set(std::move(axes), std::nullopt);
  SetFigure f;
  auto cursor = set.Walk();
  ASSERT_TRUE(cursor.Next(f));
  const TFigureParams expected{.Pattern = kPatternHorizontal, .InsetLow = 1, .InsetHigh = 2,
                               .SurroundLow = 3, .SurroundHigh = 4, .InsetPeriod = 5,
                               .SurroundPeriod = 6, .Radius = 7, .Background = 8};
  EXPECT_EQ(f.Params(), expected);
  EXPECT_FALSE(cursor.Next(f));
}

TEST(FigureSetTest, FileRowsAreOutermostAndReplaceTheirColumnsAxes) {
  auto axes = DefaultAxes();
  axes[Key("inset-period")] = SweepAxis::Parse(ParameterKind::kNumber, "3,4");
  // A single value keeps its text as typed, so "$10" appears unchanged in the walk below.
  axes[Key("surround-low")] = SweepAxis::Single(ParameterKind::kNumber, "$10");
  ParameterFile file = ParseParameterFile("radius,pattern\n50,plaid\n$40,horizontal\n", "p.csv");
  const FigureSet set(std::move(axes), std::move(file));
  // Two file rows times two inset-period values. The file's columns are in another order than the
  // keys, which shows that they are matched by name.
  EXPECT_EQ(set.Count(), 4u);
  EXPECT_EQ(Walk(set, {"pattern", "radius", "inset-period", "surround-low", "background"}),
            (std::vector<std::string>{"1:plaid|50|3|$10|255|", "2:plaid|50|4|$10|255|",
                                      "3:horizontal|$40|3|$10|255|",
                                      "4:horizontal|$40|4|$10|255|"}));
  // The radius axis still has one value; it varies because the file's rows supply the radius.
  EXPECT_TRUE(set.Varies(Key("radius")));
}

// Random access gives each figure the walk gives, and IndexAt finds the figure that differs
// from a row's first one in one key alone.
TEST(FigureSetTest, AtAndIndexAtAgreeWithTheWalk) {
  auto axes = DefaultAxes();
  axes[Key("inset-period")] = SweepAxis::Parse(ParameterKind::kNumber, "3,4,5");
  axes[Key("pattern")] = SweepAxis::Parse(ParameterKind::kPattern, "plaid,vertical");
  axes[Key("background")] = SweepAxis::Parse(ParameterKind::kNumber, "1:4:1");
  ParameterFile file = ParseParameterFile("radius\n50\n60\n70\n", "p.csv");
  const FigureSet set(std::move(axes), std::move(file));
  // 3 rows * 2 patterns * 3 inset periods * 4 backgrounds = 72. One row therefore spans 24
  // figures, one pattern 12, one inset period 4 and one background 1; the index sums below use
  // these strides.
  ASSERT_EQ(set.Count(), 72u);
  SetFigure walked;
  for (FigureSet::Cursor cursor = set.Walk(); cursor.Next(walked);) {
    const SetFigure at = set.At(walked.index);
    EXPECT_EQ(at.index, walked.index);
    EXPECT_EQ(at.values, walked.values) << walked.index;
  }
  EXPECT_EQ(set.At(set.IndexAt(2, Key("inset-period"), 2)).values[Key("inset-period")].text, "5");
  // Rows and axis positions count from 0 but figure indexes from 1: row 2 and position 2 give 1 +
  // 48 + 8 = 57.
  EXPECT_EQ(set.IndexAt(2, Key("inset-period"), 2), 1u + 2 * 24 + 2 * 4);
  EXPECT_EQ(set.IndexAt(0, Key("pattern"), 1), 1u + 12);
  EXPECT_EQ(set.IndexAt(1, Key("background"), 3), 1u + 24 + 3);
  // Keys left at position 0 take their first value. The three set here are the last on their axes,
  // so with row 2 the index is 1 + 48 + 12 + 8 + 3 = 72, the last figure.
  std::array<std::uint64_t, kParameterCount> positions{};
  positions[Key("pattern")] = 1;
  positions[Key("inset-period")] = 2;
  positions[Key("background")] = 3;
  const SetFigure figure = set.At(set.IndexOf(2, positions));
  EXPECT_EQ(figure.values[Key("pattern")].text, "vertical");
  EXPECT_EQ(figure.values[Key("inset-period")].text, "5");
  EXPECT_EQ(figure.values[Key("background")].text, "4");
  EXPECT_EQ(figure.values[Key("radius")].text, "70");
}

TEST(FigureSetTest, ASetTooLargeToCountIsAUsageError) {
  auto axes = DefaultAxes();
  // Each of these axes has 2^32 values, the whole 32-bit signed range, so three of them give 2^96
  // figures.
  for (std::size_t k = 1; k < 4; ++k) {
    axes[k] = SweepAxis::Parse(ParameterKind::kNumber, "-2147483648:2147483647:1");
  }
  EXPECT_THROW(FigureSet(axes, std::nullopt), UsageError);
  // Two full axes remain. Their product is one more than the largest 64-bit unsigned number, so a
  // plain multiplication would wrap to 0.
  axes[3] = SweepAxis::Single(ParameterKind::kNumber, "0");
  EXPECT_THROW(FigureSet(axes, std::nullopt), UsageError);  // 2^64 figures
  // Halving one axis to 2^31 values gives 2^31 * 2^32 = 2^63 figures, which can be counted again.
  axes[2] = SweepAxis::Parse(ParameterKind::kNumber, "0:2147483647:1");
  EXPECT_EQ(FigureSet(axes, std::nullopt).Count(), std::uint64_t{1} << 63);
}

}  // namespace
}  // namespace gratings
