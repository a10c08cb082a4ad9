/*
 * Checks the text form of the parameters, one key=value line each, in both directions. A set of
 * texts is formatted, parsed back and compared whole, and malformed input must raise a UsageError
 * with the exact message. Values travel as raw text, so they need not be numbers or pattern words.
 */
#include "parameters/parameter_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"

namespace gratings {
namespace {

TEST(ParameterTextTest, DefaultsInTableOrder) {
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

TEST(ParameterTextTest, EveryByteSurvivesTheParameterText) {
  FigureTexts texts;
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  texts[kPatternParameter] = every_byte;
  texts[1] = "";
  // The value holds its own '=' and a literal \x41, so parsing must split at the first '=' and
  // must not read the sequence back as 'A'.
  texts[4] = "a=b\\x41\\";
  texts[8] = std::string(3000, ' ') + "5";
  const std::string text = FormatParameterText(texts);
  // A newline passes here as a line's end; the parse below would fail if the one inside the value
  // were left raw.
  for (const char c : text) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(c);
  }
  EXPECT_EQ(ParseParameterText(text), texts);
}

TEST(ParameterTextTest, MalformedParameterTexts) {
  const std::string good = FormatParameterText(FigureTexts());
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "has no 'pattern' line"},
      {"pattern=plaid\n", "has no 'inset-low' line"},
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
                               + "background=255\n")[*ParameterIndex("radius")], "7");
}

}  // namespace
}  // namespace gratings
