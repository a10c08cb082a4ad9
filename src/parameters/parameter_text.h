// The parameter text: the nine texts of one figure as the text kept in every PNG file the
// renderer writes (under the keyword kParametersKeyword), from which --from and the Python
// module's read_params get them back.
//
// One "key=value" line per parameter, in kParameters order, each ending in "\n". Values are
// escaped so that any bytes survive as printable ASCII: a backslash is written "\\", every
// byte outside 0x20-0x7E as "\xHH". ParseParameterText accepts exactly that: all nine keys,
// each once, in any order; anything else throws UsageError saying what is wrong.
#ifndef GRATINGS_PARAMETERS_PARAMETER_TEXT_H_
#define GRATINGS_PARAMETERS_PARAMETER_TEXT_H_

#include <string>
#include <string_view>

#include "parameters/figure_texts.h"

namespace gratings {

// The keyword of the PNG text chunk that holds FormatParameterText.
inline constexpr char kParametersKeyword[] = "gratings-parameters";

std::string FormatParameterText(const FigureTexts& texts);
FigureTexts ParseParameterText(std::string_view text);

}  // namespace gratings

#endif  // GRATINGS_PARAMETERS_PARAMETER_TEXT_H_
