// The parameter table against the record it describes and the conversion it relies on.
#include "figure/parameter_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/str_to_int.h"

namespace gratings {
namespace {

TEST(ParameterTable, EachDefaultTextConvertsToTheRecordsDefault) {
  const TFigureParams defaults;
  for (const FieldRow& row : kFieldTable) {
    SCOPED_TRACE(std::string(row.field));
    const std::int32_t value = StrToInt(std::string(row.default_text));
    if (row.feeds != nullptr) {
      EXPECT_EQ(value, defaults.*row.feeds);
    }
  }
}

TEST(ParameterTable, EveryMemberIsFedOnceAndOnlyUsedRowsHaveOptions) {
  // Pointers to members have no order, so the fed members are collected in a list.
  std::vector<std::int32_t TFigureParams::*> fed;
  std::set<std::string_view> keys, fields;
  int unused = 0;
  for (const FieldRow& row : kFieldTable) {
    EXPECT_TRUE(fields.insert(row.field).second) << row.field;
    if (row.feeds == nullptr) {
      ++unused;
      EXPECT_TRUE(row.key.empty()) << row.field;
      continue;
    }
    EXPECT_EQ(std::count(fed.begin(), fed.end(), row.feeds), 0) << row.field;
    fed.push_back(row.feeds);
    EXPECT_FALSE(row.key.empty()) << row.field;
    EXPECT_FALSE(row.description.empty()) << row.field;
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  }
  EXPECT_EQ(unused, 4);
  EXPECT_EQ(fed.size(), 8u);  // every member but Pattern
  EXPECT_EQ(std::count(fed.begin(), fed.end(), &TFigureParams::Pattern), 0);
  EXPECT_EQ(kPatternNames[TFigureParams{}.Pattern], "vertical");
}

TEST(ParameterTable, FieldRowIndexFindsEachFieldsRow) {
  for (std::size_t row = 0; row < kFieldTable.size(); ++row) {
    EXPECT_EQ(FieldRowIndex(kFieldTable[row].field), row) << kFieldTable[row].field;
  }
  for (const char* other : {"Edit13", "Edit", "edit7", "Label7", ""}) {
    EXPECT_EQ(FieldRowIndex(other), kFieldTable.size()) << other;
  }
}

}  // namespace
}  // namespace gratings
