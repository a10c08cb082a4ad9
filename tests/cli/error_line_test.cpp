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

// A text of megabytes (a cell of a parameter file) is cut, between two characters.
TEST(ErrorLineTest, AVeryLongTextIsCutBetweenTwoCharacters) {
  const std::string cell = "'" + std::string(kErrorLineShown - 2, '7') + "\xE6\x95\xB0" +
                           std::string(10'000'000, '8') + "' は数値ではありません";
  const std::string line = ErrorLine(cell);
  const std::string kept = "gratings-render: '" + std::string(kErrorLineShown - 2, '7');
  EXPECT_TRUE(line.starts_with(kept)) << line.substr(0, 40);
  // The three-byte character that straddles the limit is left out whole, not broken.
  const std::size_t rest = cell.size() + 1 - (kErrorLineShown - 1);  // with the box's "."
  EXPECT_EQ(line.substr(kept.size()), "... (" + std::to_string(rest) + " more bytes)");
  EXPECT_EQ(ErrorLine(std::string(kErrorLineShown - 1, 'a')),
            "gratings-render: " + std::string(kErrorLineShown - 1, 'a') + ".");
}

}  // namespace
}  // namespace gratings
