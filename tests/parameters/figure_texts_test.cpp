#include "parameters/figure_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"

namespace gratings {
namespace {

TEST(FigureTextsTest, DefaultsAreTheWindowsFirstFigure) {
  EXPECT_EQ(ConvertFigureTexts(FigureTexts()), TFigureParams{});
}

TEST(FigureTextsTest, ConvertsInReadingOrder) {
  FigureTexts texts;
  texts.text = {"plaid", "1", "$2", "x3", "0x4", " 5", "+6", "-7", "8"};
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
  texts[*ParameterIndex("radius")] = "r";
  texts[*ParameterIndex("inset-period")] = "p";
  try {
    ConvertFigureTexts(texts);
    ADD_FAILURE() << "converted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'p' は数値ではありません");
  }

  // The pattern word is read first, as the window's pattern group is.
  texts[kPatternParameter] = "Plaid";
  EXPECT_THROW(ConvertFigureTexts(texts), UsageError);
}

}  // namespace
}  // namespace gratings
