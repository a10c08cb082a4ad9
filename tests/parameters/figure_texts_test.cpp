#include "parameters/figure_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"

namespace gratings {
namespace {

// Every text form the window's fields take, for each parameter's row.
TEST(FigureTextsTest, ConvertsEachFormOfText) {
  FigureTexts texts;
  texts.text = {"plaid", "1", "$2", "x3", "0x4", " 5", "+6", "-7", "8"};
  TFigureParams converted;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    ConvertParameter(kParameters[i], texts[i], converted);
  }
  const TFigureParams expected{.Pattern = kPatternPlaid, .InsetLow = 1, .InsetHigh = 2,
                               .SurroundLow = 3, .SurroundHigh = 4, .InsetPeriod = 5,
                               .SurroundPeriod = 6, .Radius = -7, .Background = 8};
  EXPECT_EQ(converted, expected);
}

TEST(FigureTextsTest, BadTextsGiveTheirKindsError) {
  try {
    ConvertText(ParameterKind::kNumber, "p");
    ADD_FAILURE() << "converted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'p' は数値ではありません");
  }
  // A pattern takes only its words, as they are written.
  EXPECT_THROW(ConvertText(ParameterKind::kPattern, "Plaid"), UsageError);
  EXPECT_THROW(ConvertText(ParameterKind::kPattern, "1"), UsageError);
  EXPECT_EQ(ConvertText(ParameterKind::kPattern, "horizontal"), kPatternHorizontal);
}

}  // namespace
}  // namespace gratings
