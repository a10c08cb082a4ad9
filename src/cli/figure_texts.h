// FigureTexts: the nine texts that make one figure, exactly as the user gave them (the
// pattern word and the eight number texts), and what is done with them as a whole:
// converting them to TFigureParams, and writing them to / reading them from the parameter
// text kept in every PNG the renderer writes.
//
// The eight number texts are indexed like NumberFields(): the rows of kFieldTable that have
// an option key, in the window's reading order (inset-low, inset-high, surround-low,
// surround-high, inset-period, surround-period, radius, background). A default FigureTexts
// holds the window's initial texts and "vertical".
//
// ConvertFigureTexts converts them the way a redraw reads the window: the pattern word first
// (UsageError for a word that is not a pattern name), then each number text in reading order
// with StrToInt, so the EConvertError thrown is that of the first bad text the window would
// report. It draws nothing and is safe to call from several threads at once.
//
// FormatParameterText / ParseParameterText: the parameter text, one "key=value" line per text
// ("pattern" first, then the eight option keys in reading order), each line ending in "\n".
// Values are escaped so that any bytes survive as printable ASCII: a backslash is written
// "\\", and every byte outside 0x20-0x7E as "\xHH". ParseParameterText accepts exactly that:
// all nine keys, each once, in any order; anything else throws UsageError saying what is wrong.
#ifndef GRATINGS_CLI_FIGURE_TEXTS_H_
#define GRATINGS_CLI_FIGURE_TEXTS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "figure/figure_params.h"
#include "figure/parameter_table.h"

namespace gratings {

inline constexpr std::size_t kNumberTextCount = 8;

// The kFieldTable rows with an option key, in reading order.
const std::array<const FieldRow*, kNumberTextCount>& NumberFields();

struct FigureTexts {
  std::string pattern;
  std::array<std::string, kNumberTextCount> numbers;

  FigureTexts();  // the window's initial texts and "vertical"
  friend bool operator==(const FigureTexts&, const FigureTexts&) = default;
};

// The keyword of the PNG text chunk that holds FormatParameterText.
inline constexpr char kParametersKeyword[] = "gratings-parameters";

TFigureParams ConvertFigureTexts(const FigureTexts& texts);

std::string FormatParameterText(const FigureTexts& texts);
FigureTexts ParseParameterText(std::string_view text);

}  // namespace gratings

#endif  // GRATINGS_CLI_FIGURE_TEXTS_H_
