#include "figure/figure_params.h"

#include <gtest/gtest.h>

#include "figure/parameter_table.h"
#include "runtime/str_to_int.h"

namespace gratings {
namespace {

// A TFigureParams made without values holds what the window's fields hold at start: each
// member the initial text of the field that feeds it, converted, and the pattern vertical
// (the pattern group's initial item).
TEST(FigureParams, DefaultsAreTheWindowsInitialValues) {
  const TFigureParams p;
  int members = 0;
  for (const FieldRow& row : kFieldTable) {
    if (row.feeds == nullptr) continue;
    EXPECT_EQ(p.*row.feeds, StrToInt(row.default_text)) << row.field;
    ++members;
  }
  EXPECT_EQ(members, 8);
  EXPECT_EQ(p.Pattern, kPatternVertical);
  EXPECT_EQ(kPatternNames[p.Pattern], "vertical");
}

}  // namespace
}  // namespace gratings
