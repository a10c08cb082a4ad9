// The figure's nine parameters as a user gives them: one row each, in the order every front
// door uses (the window's reading order, the options in --help, the manifest's columns, the
// keys of the PNG parameter text, the keywords of the Python module). Everything a front door
// says about a parameter (its key, its default text, the TFigureParams member it sets, the
// window's text field, its help line) is read from this table; nothing is written again.
//
// The pattern comes first; its texts are the words of kPatternNames, indexed by
// TFigureParams::Pattern. The eight numbers follow in the order the window reads its fields.
// Each default text converts to the value of its member in TFigureParams{} (a test holds the
// two together).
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
    {"inset-low", ParameterKind::kNumber, "0", &TFigureParams::InsetLow, "Edit7",
     "grey level of the inset grating's troughs"},
    {"inset-high", ParameterKind::kNumber, "255", &TFigureParams::InsetHigh, "Edit8",
     "grey level of the inset grating's crests"},
    {"surround-low", ParameterKind::kNumber, "0", &TFigureParams::SurroundLow, "Edit10",
     "grey level of the surround grating's troughs"},
    {"surround-high", ParameterKind::kNumber, "255", &TFigureParams::SurroundHigh, "Edit11",
     "grey level of the surround grating's crests"},
    {"inset-period", ParameterKind::kNumber, "4", &TFigureParams::InsetPeriod, "Edit9",
     "period of the inset grating, in pixels"},
    {"surround-period", ParameterKind::kNumber, "32", &TFigureParams::SurroundPeriod, "Edit12",
     "period of the surround grating, in pixels"},
    {"radius", ParameterKind::kNumber, "100", &TFigureParams::Radius, "Edit5",
     "radius of the inset disk, in pixels"},
    {"background", ParameterKind::kNumber, "255", &TFigureParams::Background, "Edit6",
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
