#include "cli/error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace gratings {
namespace {

TEST(ErrorLineTest, LineIsTheErrorBoxTextEscaped) {
  EXPECT_EQ(ErrorLine("'1\n2' は数値ではありません"),
            "gratings-render: '1\\n2' は数値ではありません.");
  EXPECT_EQ(ErrorLine("ends in a newline\n"), "gratings-render: ends in a newline\\n");
  EXPECT_EQ(ErrorLine(""), "gratings-render: ");
}

}  // namespace
}  // namespace gratings
