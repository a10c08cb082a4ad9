// The parameter table against the record it describes and the conversion it relies on.
#include "parameters/parameter_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "parameters/figure_texts.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

// The default texts are written from TFigureParams{}: each converts back to its member's
// value, as the window converts its initial texts.
TEST(ParameterTable, EachDefaultTextConvertsToTheRecordsDefault) {
  const TFigureParams defaults;
  for (const Parameter& parameter : kParameters) {
    SCOPED_TRACE(std::string(parameter.key));
    TFigureParams converted{.Pattern = -1, .InsetLow = -1, .InsetHigh = -1, .SurroundLow = -1,
                            .SurroundHigh = -1, .InsetPeriod = -1, .SurroundPeriod = -1,
                            .Radius = -1, .Background = -1};
    ConvertParameter(parameter, parameter.default_text, converted);
    EXPECT_EQ(converted.*parameter.member, defaults.*parameter.member);
  }
}

TEST(ParameterTable, ToDecimalWritesEvery32BitValue) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {-1, "-1"}, {255, "255"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(ToDecimal(value).View(), text) << value;
}

TEST(ParameterTable, EveryMemberIsSetOnceAndEveryKeyIsDistinct) {
  // Pointers to members have no order, so the members are collected in a list.
  std::vector<std::int32_t TFigureParams::*> members;
  std::set<std::string_view> keys, fields;
  for (const Parameter& parameter : kParameters) {
    SCOPED_TRACE(std::string(parameter.key));
    EXPECT_EQ(std::count(members.begin(), members.end(), parameter.member), 0);
    members.push_back(parameter.member);
    EXPECT_TRUE(keys.insert(parameter.key).second);
    EXPECT_FALSE(parameter.help.empty());
    const bool pattern = parameter.kind == ParameterKind::kPattern;
    EXPECT_EQ(pattern, parameter.member == &TFigureParams::Pattern);
    // Every number has a window field of its own; the pattern is the window's radio group.
    EXPECT_EQ(parameter.window_field.empty(), pattern);
    if (!pattern) {
      EXPECT_TRUE(fields.insert(parameter.window_field).second);
    }
  }
  EXPECT_EQ(kParameters[kPatternParameter].kind, ParameterKind::kPattern);
}

TEST(ParameterTable, ParameterIndexFindsEachKeysRow) {
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    EXPECT_EQ(ParameterIndex(kParameters[i].key), i) << kParameters[i].key;
  }
  for (const char* other : {"Radius", "radius ", "inset_low", "index", ""}) {
    EXPECT_EQ(ParameterIndex(other), std::nullopt) << other;
  }
}

TEST(ParameterTable, PatternWordsAndTheirSentence) {
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    EXPECT_EQ(PatternNumber(kPatternNames[i]), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(PatternNumber("plaid"), kPatternPlaid);
  EXPECT_EQ(PatternNumber("horizontal"), kPatternHorizontal);
  EXPECT_EQ(PatternNameList(), "plaid, vertical or horizontal");
  EXPECT_EQ(PatternNameList(", "), "plaid, vertical, horizontal");
  for (const char* word : {"Plaid", "vertical ", "1", ""}) {
    try {
      PatternNumber(word);
      ADD_FAILURE() << word;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.Message(), "unknown pattern '" + std::string(word) +
                                 "' (plaid, vertical or horizontal)");
    }
  }
}

}  // namespace
}  // namespace gratings
