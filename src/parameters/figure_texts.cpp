/*
 * Fills a figure's texts from the table's defaults and converts single texts to 32-bit numbers. A
 * pattern goes to PatternNumber, a number to StrToInt; either throws before ConvertParameter
 * assigns, so the member then keeps its old value.
 */
#include "parameters/figure_texts.h"

#include "runtime/errors.h"
#include "runtime/str_to_int.h"

namespace gratings {

FigureTexts::FigureTexts() {
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    text[i] = std::string(kParameters[i].default_text);
  }
}

bool IsSweepText(std::string_view text) {
  return text.find_first_of(",:") != std::string_view::npos;
}

std::string PatternNameList(std::string_view last_separator) {
  std::string list;
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    // With three names: nothing before the first, a comma before the second, `last_separator`
    // before the third.
    if (i > 0) list += i + 1 == kPatternNames.size() ? last_separator : ", ";
    list += kPatternNames[i];
  }
  return list;
}

std::int32_t PatternNumber(std::string_view word) {
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    // The match is exact, so "vertical" gives 1 but "Vertical" is refused.
    if (word == kPatternNames[i]) return static_cast<std::int32_t>(i);
  }
  throw UsageError("unknown pattern '" + std::string(word) + "' (" + PatternNameList() + ")");
}

std::int32_t ConvertText(ParameterKind kind, std::string_view text) {
  return kind == ParameterKind::kPattern ? PatternNumber(text) : StrToInt(text);
}

void ConvertParameter(const Parameter& parameter, std::string_view text,
                      TFigureParams& params) {
  params.*parameter.member = ConvertText(parameter.kind, text);
}

}  // namespace gratings
