// Option texts of a stimulus set against the values they give, and the texts that must be
// refused before anything is drawn.
#include "cli/sweep_axis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace gratings {
namespace {

// Reads the whole axis through size() and At() into a vector, so it suits short axes only; a range
// of billions of values has to be probed with At() instead.
std::vector<SweepValue> Values(const SweepAxis& axis) {
  std::vector<SweepValue> values;
  for (std::uint64_t i = 0; i < axis.size(); ++i) values.push_back(axis.At(i));
  return values;
}

// One accepted text with the values it must give. Order counts, and so do both halves of a value:
// its text and its number.
struct Case {
  const char* axis_text;
  ParameterKind kind;
  std::vector<SweepValue> expected;
};

TEST(SweepAxisTest, TextsGiveTheirValuesInOrder) {
  const ParameterKind N = ParameterKind::kNumber, P = ParameterKind::kPattern;
  // A listed element keeps its text as typed, blanks and $ included, while the members of a range
  // get new decimal texts: $10:$40:$10 gives 16, 32, 48, 64. A range stops before passing its end,
  // so 0:10:4 ends at 8. Near the 32-bit limits the next step may not be representable: after
  // 2147483646, another step of 2147483647 would overflow.
  const Case cases[] = {
      {"100", N, {{"100", 100}}},
      {" +07", N, {{" +07", 7}}},
      {"$ff", N, {{"$ff", 255}}},
      {"10,$14, 30,-4", N, {{"10", 10}, {"$14", 20}, {" 30", 30}, {"-4", -4}}},
      {"5,5", N, {{"5", 5}, {"5", 5}}},
      // Ranges: stop included when the steps land on it, not otherwise; decimal texts.
      {"10:40:10", N, {{"10", 10}, {"20", 20}, {"30", 30}, {"40", 40}}},
      {"0:10:4", N, {{"0", 0}, {"4", 4}, {"8", 8}}},
      {"40:10:-15", N, {{"40", 40}, {"25", 25}, {"10", 10}}},
      {"3:-3:-4", N, {{"3", 3}, {"-1", -1}}},
      {"$10:$40:$10", N, {{"16", 16}, {"32", 32}, {"48", 48}, {"64", 64}}},
      {"7:7:-3", N, {{"7", 7}}},
      {"2147483646:2147483647:1", N, {{"2147483646", 2147483646}, {"2147483647", 2147483647}}},
      {"-2147483648:2147483647:2147483647",
       N,
       {{"-2147483648", -2147483648}, {"-1", -1}, {"2147483646", 2147483646}}},
      {"$FFFFFFFF:1:1", N, {{"-1", -1}, {"0", 0}, {"1", 1}}},
      {"1,8:10:1,x5", N, {{"1", 1}, {"8", 8}, {"9", 9}, {"10", 10}, {"x5", 5}}},
      {"horizontal", P, {{"horizontal", 2}}},
      {"plaid,horizontal", P, {{"plaid", 0}, {"horizontal", 2}}},
      {"horizontal:plaid:-1", P, {{"horizontal", 2}, {"vertical", 1}, {"plaid", 0}}},
      {"plaid:horizontal:2", P, {{"plaid", 0}, {"horizontal", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis_text);
    const SweepAxis axis = SweepAxis::Parse(c.kind, c.axis_text);
    EXPECT_EQ(axis.size(), c.expected.size());
    EXPECT_EQ(Values(axis), c.expected);
  }
}

// The full 32-bit range has 2^32 values, one more than a 32-bit count can hold, so sizes and
// positions must be 64-bit. At() has to compute a value from its position: -2147483648 +
// 2147483648 * 1 gives 0.
TEST(SweepAxisTest, AHugeRangeIsNotBuilt) {
  const SweepAxis axis = SweepAxis::Parse(ParameterKind::kNumber, "-2147483648:2147483647:1");
  EXPECT_EQ(axis.size(), 4294967296u);
  EXPECT_EQ(axis.At(4294967295u), (SweepValue{"2147483647", 2147483647}));
  EXPECT_EQ(axis.At(2147483648u), (SweepValue{"0", 0}));
}

// Each text has an element that is no number: an empty one, a lone $, a decimal fraction or a
// pattern name. Leading blanks are accepted, but the blank after the 5 in "4, 5 " is not.
TEST(SweepAxisTest, ElementsThatDoNotConvertAreConversionErrors) {
  for (const char* axis_text : {"1,,3", "1,2,", "10:x:1", "1:5:$", "4, 5 ", "1.5", "plaid:3:1"}) {
    SCOPED_TRACE(axis_text);
    EXPECT_THROW(SweepAxis::Parse(ParameterKind::kNumber, axis_text), EConvertError);
  }
  try {
    SweepAxis::Parse(ParameterKind::kNumber, "10,2O,30");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The second element ends in the letter O. The error must name that element alone, not the
    // whole list; comparing with an exception built from "2O" keeps the wording out of this test.
    EXPECT_EQ(e.Message(), EConvertError("2O").Message());
  }
}

// These elements fail as ranges or as pattern names, not as numbers, hence the other exception
// type. A range is quoted whole, but in a list only the bad element is named. Pattern names are
// case-sensitive. A step pointing away from the stop is refused, though 7:7:-3 is valid because it
// starts on its stop.
TEST(SweepAxisTest, MalformedRangesAreUsageErrors) {
  const struct {
    ParameterKind kind;
    const char* axis_text;
    const char* message;
  } cases[] = {
      {ParameterKind::kNumber, "1:10:0", "the range '1:10:0' has a step of 0"},
      {ParameterKind::kNumber, "10:1:1", "the range '10:1:1' never reaches its end"},
      {ParameterKind::kNumber, "1:10:-1", "the range '1:10:-1' never reaches its end"},
      {ParameterKind::kNumber, "1:10", "the range '1:10' is not of the form start:stop:step"},
      {ParameterKind::kNumber, "1:2:3:4", "the range '1:2:3:4' is not of the form start:stop:step"},
      {ParameterKind::kPattern, "plaid:horizontal:-1", "the range 'plaid:horizontal:-1' never reaches its end"},
      {ParameterKind::kPattern, "round", "unknown pattern 'round' (plaid, vertical or horizontal)"},
      {ParameterKind::kPattern, "plaid,Vertical", "unknown pattern 'Vertical' (plaid, vertical or horizontal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis_text);
    try {
      SweepAxis::Parse(c.kind, c.axis_text);
      // Unlike FAIL, this does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(SweepAxisTest, SingleTakesTheWholeTextAsOneValue) {
  EXPECT_EQ(Values(SweepAxis::Single(ParameterKind::kNumber, "  $1F")),
            (std::vector<SweepValue>{{"  $1F", 31}}));
  // The comma does not separate values here; it becomes part of one number text, which then cannot
  // convert.
  EXPECT_THROW(SweepAxis::Single(ParameterKind::kNumber, "1,2"), EConvertError);
  EXPECT_TRUE(IsSweepText("1,2"));
  EXPECT_TRUE(IsSweepText("1:2:1"));
  EXPECT_FALSE(IsSweepText(" $10"));
}

// LongestAt finds a longest text without walking a range; checked here against the walk.
TEST(SweepAxisTest, LongestAtIsAPositionOfALongestText) {
  const struct {
    ParameterKind kind;
    const char* text;
    std::size_t longest;  // the size of the longest text
  } cases[] = {
      {ParameterKind::kNumber, "1:1000:1", 4},     // the last value
      {ParameterKind::kNumber, "-999:5:7", 4},     // the first value
      {ParameterKind::kNumber, "1000:-10:-3", 4},  // counting down
      {ParameterKind::kNumber, "-5:100:1", 3},
      {ParameterKind::kNumber, "5,   7,$7F", 4},   // a listed text as given
      {ParameterKind::kNumber, "7", 1},
      {ParameterKind::kPattern, "plaid:horizontal:1", 10},
      {ParameterKind::kPattern, "vertical,plaid", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SweepAxis axis = SweepAxis::Parse(c.kind, c.text);
    std::size_t walked = 0;
    for (std::uint64_t i = 0; i < axis.size(); ++i) {
      walked = std::max(walked, axis.At(i).text.size());
    }
    EXPECT_EQ(walked, c.longest);
    // Must stop the test on failure, since the next line passes this position to At().
    ASSERT_LT(axis.LongestAt(), axis.size());
    // Compares lengths, not positions, because several texts can tie: in -999:5:7 both -999 and
    // -992 have four characters.
    EXPECT_EQ(axis.At(axis.LongestAt()).text.size(), c.longest);
  }
}

}  // namespace
}  // namespace gratings
