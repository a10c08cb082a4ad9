// The window's twelve text fields in the order a redraw reads them, with their initial texts.
//
// Eight fields hold the number parameters; their names and initial texts are those of
// kParameters, and they are read in its order. Four more (Edit1, Edit3, Edit2, Edit4) belong
// to the layout and feed nothing: a redraw converts their texts like the others, so that a
// field that does not hold a whole number stops the redraw wherever it stands, and then drops
// their values. They stand in the reading order where the window's layout puts them.
#ifndef GRATINGS_WINDOW_FIELD_TABLE_H_
#define GRATINGS_WINDOW_FIELD_TABLE_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "parameters/parameter_table.h"

namespace gratings {

struct WindowField {
  std::string_view name;          // e.g. "Edit7"
  std::string_view initial_text;
  const Parameter* parameter;     // the parameter it sets; nullptr: read, then dropped
};

namespace field_table_internal {
constexpr WindowField FieldOf(std::string_view key) {
  const Parameter& parameter = kParameters[*ParameterIndex(key)];
  return {parameter.window_field, parameter.default_text, &parameter};
}
}  // namespace field_table_internal

inline constexpr std::array<WindowField, 12> kWindowFields = {{
    field_table_internal::FieldOf("inset-low"),
    field_table_internal::FieldOf("inset-high"),
    field_table_internal::FieldOf("surround-low"),
    field_table_internal::FieldOf("surround-high"),
    field_table_internal::FieldOf("inset-period"),
    field_table_internal::FieldOf("surround-period"),
    {"Edit1", "240", nullptr},
    {"Edit3", "190", nullptr},
    field_table_internal::FieldOf("radius"),
    field_table_internal::FieldOf("background"),
    {"Edit2", "0", nullptr},
    {"Edit4", "50", nullptr},
}};

// The position of the field `name` in kWindowFields, or kWindowFields.size() when none has it.
constexpr std::size_t WindowFieldIndex(std::string_view name) {
  std::size_t i = 0;
  while (i < kWindowFields.size() && kWindowFields[i].name != name) ++i;
  return i;
}

}  // namespace gratings

#endif  // GRATINGS_WINDOW_FIELD_TABLE_H_
