// The figure's parameters as the user types them: one table that the window (its initial
// texts, the reading order of ReadFigureParams) and gratings-render (its options, their
// defaults and its --help) both take their facts from.
//
// kFieldTable lists the window's twelve text fields in the order a redraw reads them. Eight
// of them feed a TFigureParams member; four (Edit1, Edit3, Edit2, Edit4) are converted like
// the others, so that a bad text in them still stops the redraw, and their value is then
// dropped: they have no `feeds` member and no option key. Each default text converts to the
// value of the member it feeds in TFigureParams{}.
//
// kPatternNames are the pattern group's items, indexed by TFigureParams::Pattern.
#ifndef GRATINGS_FIGURE_PARAMETER_TABLE_H_
#define GRATINGS_FIGURE_PARAMETER_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "figure/figure_params.h"

namespace gratings {

struct FieldRow {
  std::string_view field;               // the window's text field, e.g. "Edit7"
  std::string_view default_text;        // the field's initial text
  std::int32_t TFigureParams::*feeds;   // the member it sets; nullptr: read, then unused
  std::string_view key;                 // gratings-render's option name; empty when unused
  std::string_view description;         // one line for --help; empty when unused
};

inline constexpr std::array<FieldRow, 12> kFieldTable = {{
    {"Edit7", "0", &TFigureParams::InsetLow, "inset-low",
     "grey level of the inset grating's troughs"},
    {"Edit8", "255", &TFigureParams::InsetHigh, "inset-high",
     "grey level of the inset grating's crests"},
    {"Edit10", "0", &TFigureParams::SurroundLow, "surround-low",
     "grey level of the surround grating's troughs"},
    {"Edit11", "255", &TFigureParams::SurroundHigh, "surround-high",
     "grey level of the surround grating's crests"},
    {"Edit9", "4", &TFigureParams::InsetPeriod, "inset-period",
     "period of the inset grating, in pixels"},
    {"Edit12", "32", &TFigureParams::SurroundPeriod, "surround-period",
     "period of the surround grating, in pixels"},
    {"Edit1", "240", nullptr, "", ""},
    {"Edit3", "190", nullptr, "", ""},
    {"Edit5", "100", &TFigureParams::Radius, "radius", "radius of the inset disk, in pixels"},
    {"Edit6", "255", &TFigureParams::Background, "background",
     "grey level painted over the whole picture first"},
    {"Edit2", "0", nullptr, "", ""},
    {"Edit4", "50", nullptr, "", ""},
}};

// The row of kFieldTable for the window's text field `field` (e.g. "Edit7"), or
// kFieldTable.size() when no row names it.
constexpr std::size_t FieldRowIndex(std::string_view field) {
  std::size_t row = 0;
  while (row < kFieldTable.size() && kFieldTable[row].field != field) ++row;
  return row;
}

inline constexpr std::array<std::string_view, 3> kPatternNames = {"plaid", "vertical",
                                                                  "horizontal"};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_PARAMETER_TABLE_H_
