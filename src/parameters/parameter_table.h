// The figure's nine parameters as a user gives them: one row each, in the order every front
// door uses (the window's reading order, the options in --help, the manifest's columns, the
// keys of the PNG parameter text, the keywords of the Python module). Everything a front door
// says about a parameter (its key, its default text, the TFigureParams member it sets, the
// window's text field, its help line) is read from this table; nothing is written again.
//
// The pattern comes first; its texts are the words of kPatternNames, indexed by
// TFigureParams::Pattern. The eight numbers follow in the order the window reads its fields.
// The defaults are TFigureParams{}'s: each default text is its member's initial value written
// in decimal (the pattern's, its word), made here at compile time, so they are stated once.
#ifndef GRATINGS_PARAMETERS_PARAMETER_TABLE_H_
#define GRATINGS_PARAMETERS_PARAMETER_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "figure/figure_params.h"

namespace gratings {

// The pattern group's items, indexed by TFigureParams::Pattern.
inline constexpr std::array<std::string_view, 3> kPatternNames = {"plaid", "vertical",
                                                                  "horizontal"};

enum class ParameterKind { kPattern, kNumber };

// A 32-bit value written in decimal, at compile time.
struct DecimalText {
  char digits[12] = {};
  std::size_t size = 0;
  constexpr std::string_view View() const { return {digits, size}; }
};
constexpr DecimalText ToDecimal(std::int32_t value) {
  DecimalText text;
  char reversed[12] = {};
  std::size_t n = 0;
  std::int64_t rest = value < 0 ? -std::int64_t{value} : value;
  do {
    reversed[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) text.digits[text.size++] = '-';
  while (n > 0) text.digits[text.size++] = reversed[--n];
  return text;
}
// The default text of the number member `member`: its value in TFigureParams{}.
template <std::int32_t TFigureParams::*member>
inline constexpr DecimalText kDefaultText = ToDecimal(TFigureParams{}.*member);

struct Parameter {
  std::string_view key;                  // option name, manifest column, parameter-text key
  ParameterKind kind;
  std::string_view default_text;         // the window's initial text
  std::int32_t TFigureParams::*member;   // the member the converted text sets
  std::string_view window_field;         // the window's text field; empty for the pattern
  std::string_view help;                 // one line for --help
};

inline constexpr std::size_t kParameterCount = 9;
inline constexpr std::size_t kPatternParameter = 0;

inline constexpr std::array<Parameter, kParameterCount> kParameters = {{
    {"pattern", ParameterKind::kPattern, kPatternNames[TFigureParams{}.Pattern],
     &TFigureParams::Pattern, "", "grating kind"},
    {"inset-low", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::InsetLow>.View(), &TFigureParams::InsetLow, "Edit7",
     "grey level of the inset grating's troughs"},
    {"inset-high", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::InsetHigh>.View(), &TFigureParams::InsetHigh, "Edit8",
     "grey level of the inset grating's crests"},
    {"surround-low", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::SurroundLow>.View(), &TFigureParams::SurroundLow, "Edit10",
     "grey level of the surround grating's troughs"},
    {"surround-high", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::SurroundHigh>.View(), &TFigureParams::SurroundHigh, "Edit11",
     "grey level of the surround grating's crests"},
    {"inset-period", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::InsetPeriod>.View(), &TFigureParams::InsetPeriod, "Edit9",
     "period of the inset grating, in pixels"},
    {"surround-period", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::SurroundPeriod>.View(), &TFigureParams::SurroundPeriod, "Edit12",
     "period of the surround grating, in pixels"},
    {"radius", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::Radius>.View(), &TFigureParams::Radius, "Edit5",
     "radius of the inset disk, in pixels"},
    {"background", ParameterKind::kNumber,
     kDefaultText<&TFigureParams::Background>.View(), &TFigureParams::Background, "Edit6",
     "grey level painted over the whole picture first"},
}};

// The row of `key`, or nullopt when no parameter has that key.
constexpr std::optional<std::size_t> ParameterIndex(std::string_view key) {
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    if (kParameters[i].key == key) return i;
  }
  return std::nullopt;
}

}  // namespace gratings

#endif  // GRATINGS_PARAMETERS_PARAMETER_TABLE_H_
