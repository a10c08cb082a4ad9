/*
 * Checks how a FigureTexts is turned into numeric parameters, and how it is written as one
 * name=value line per parameter and read back. The texts stay as typed until ConvertFigureTexts,
 * so the written form must preserve even texts that are no valid number or pattern.
 */
#include "cli/figure_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/command_line.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

TEST(FigureTextsTest, DefaultsAreTheWindowsFirstFigure) {
  EXPECT_EQ(ConvertFigureTexts(FigureTexts()), TFigureParams{});
  EXPECT_EQ(FormatParameterText(FigureTexts()),
            "pattern=vertical\n"
            "inset-low=0\n"
            "inset-high=255\n"
            "surround-low=0\n"
            "surround-high=255\n"
            "inset-period=4\n"
            "surround-period=32\n"
            "radius=100\n"
            "background=255\n");
}

TEST(FigureTextsTest, ConvertsInReadingOrder) {
  FigureTexts texts;
  texts.pattern = "plaid";
  // The numbers follow the key order after pattern: numbers[0] is inset-low, numbers[4]
  // inset-period and numbers[6] radius. The hexadecimal prefixes $, x and 0x, a leading space and
  // a sign are all accepted.
  texts.numbers = {"1", "$2", "x3", "0x4", " 5", "+6", "-7", "8"};
  TFigureParams expected;
  expected.Pattern = kPatternPlaid;
  expected.InsetLow = 1;
  expected.InsetHigh = 2;
  expected.SurroundLow = 3;
  expected.SurroundHigh = 4;
  expected.InsetPeriod = 5;
  expected.SurroundPeriod = 6;
  expected.Radius = -7;
  expected.Background = 8;
  EXPECT_EQ(ConvertFigureTexts(texts), expected);

  // The first bad text in reading order is reported: radius comes after inset-period.
  texts.numbers[6] = "r";
  texts.numbers[4] = "p";
  try {
    ConvertFigureTexts(texts);
    ADD_FAILURE() << "converted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'p' は数値ではありません");
  }

  // The numbers are still bad here, yet UsageError is expected: the pattern comes first in reading
  // order and is judged before them. Pattern names are case-sensitive.
  texts.pattern = "Plaid";
  EXPECT_THROW(ConvertFigureTexts(texts), UsageError);
}

TEST(FigureTextsTest, EveryByteSurvivesTheParameterText) {
  FigureTexts texts;
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  texts.pattern = every_byte;
  texts.numbers[0] = "";
  // The value holds a literal backslash followed by x41, which must come back as those characters
  // and not as "A". It also holds a second '=', so only the first one on a line separates name
  // from value.
  texts.numbers[3] = "a=b\\x41\\";
  texts.numbers[7] = std::string(3000, ' ') + "5";
  const std::string text = FormatParameterText(texts);
  for (const char c : text) {
    // Everything else, such as a newline inside a value, has to be escaped, or it would break the
    // line structure.
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(c);
  }
  EXPECT_EQ(ParseParameterText(text), texts);
}

TEST(FigureTextsTest, MalformedParameterTexts) {
  const std::string good = FormatParameterText(FigureTexts());
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "no 'pattern' line"},
      {"pattern=plaid\n", "no 'inset-low' line"},
      {good.substr(0, good.size() - 1), "line 9 does not end"},
      {good + "radius=5\n", "line 10 repeats 'radius'"},
      {good + "size=5\n", "line 10 names an unknown parameter 'size'"},
      {good + "radius\n", "line 10 has no '='"},
      {"pattern=a\\qb\n", "line 1 holds a malformed value"},
      {"pattern=a\\x4\n", "line 1 holds a malformed value"},
      {"pattern=a\\\n", "line 1 holds a malformed value"},
      {"pattern=a\tb\n", "line 1 holds a malformed value"},
      {"pattern=\xe9\n", "line 1 holds a malformed value"},
  };
  for (const Case& c : cases) {
    try {
      ParseParameterText(c.text);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Lines may come in any order.
  EXPECT_EQ(ParseParameterText("radius=7\n" + good.substr(0, good.find("radius="))
                               + "background=255\n").numbers[6], "7");
}

}  // namespace
}  // namespace gratings
