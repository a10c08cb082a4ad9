// FigureTexts: the nine texts that make one figure, exactly as the user gave them, indexed by
// the rows of kParameters; and the one conversion of a parameter's text that every front door
// uses.
//
// ConvertText converts a text of a parameter of `kind`: a pattern word must be one of
// kPatternNames (UsageError "unknown pattern 'x' (plaid, vertical or horizontal)" otherwise);
// a number text converts with StrToInt (EConvertError with the window's message).
// ConvertParameter converts one text of `parameter` so and stores it in `params`. Each front
// door converts its texts in the window's reading order (the table's), so the error thrown is
// that of the first bad text the window would report. Both are safe to call from several
// threads at once.
#ifndef GRATINGS_PARAMETERS_FIGURE_TEXTS_H_
#define GRATINGS_PARAMETERS_FIGURE_TEXTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "figure/figure_params.h"
#include "parameters/parameter_table.h"

namespace gratings {

struct FigureTexts {
  std::array<std::string, kParameterCount> text;  // indexed like kParameters

  FigureTexts();  // every parameter's default text
  std::string& operator[](std::size_t parameter) { return text[parameter]; }
  const std::string& operator[](std::size_t parameter) const { return text[parameter]; }
  friend bool operator==(const FigureTexts&, const FigureTexts&) = default;
};

// True when `text` uses the list-and-range syntax of stimulus sets (it holds "," or ":"); such
// a text never converts as one value.
bool IsSweepText(std::string_view text);

// The pattern names in their order, "plaid, vertical or horizontal" (the last two joined by
// `last_separator`).
std::string PatternNameList(std::string_view last_separator = " or ");

// The pattern number of `word`; UsageError for a word that is not a pattern name.
std::int32_t PatternNumber(std::string_view word);

std::int32_t ConvertText(ParameterKind kind, std::string_view text);
void ConvertParameter(const Parameter& parameter, std::string_view text, TFigureParams& params);

}  // namespace gratings

#endif  // GRATINGS_PARAMETERS_FIGURE_TEXTS_H_
