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

// A text of megabytes (a cell of a parameter file) loses its middle: the start and the end,
// where the reason is, are kept, and the line says how much was left out.
TEST(ErrorLineTest, AVeryLongTextKeepsItsStartAndItsReason) {
  constexpr std::size_t kHalf = kErrorLineShown / 2;
  const std::string reason = "' は数値ではありません";
  const struct {
    const char* name;
    std::size_t middle;  // bytes between the first and the last kHalf bytes of the box's text
  } cases[] = {{"10 KB", 10'000}, {"10 MB", 10'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = "p.csv, line 4: '" + std::string(kHalf - 16, '7');
    std::string tail = std::string(kHalf - 1 - reason.size(), '9') + reason;  // + the box's "."
    const std::string message = head + std::string(c.middle, '8') + tail;
    tail += ".";
    EXPECT_EQ(ErrorLine(message), "gratings-render: " + head + "... (" +
                                      std::to_string(c.middle) + " bytes left out) ..." + tail);
  }
}

// A character that straddles either cut is left out whole, never broken into bytes that would
// then be escaped as if they were not UTF-8; one that ends at a cut, or starts there, is kept.
TEST(ErrorLineTest, TheCutsFallBetweenWholeCharacters) {
  constexpr std::size_t kHalf = kErrorLineShown / 2;
  const std::string wide = "\xE6\x95\xB0";  // one character of three bytes
  const std::string middle(5000, 'm');
  // before_head: bytes of the first `wide` before the first cut (kHalf); before_tail: bytes
  // of the second `wide` before the second cut (kHalf bytes from the end).
  for (std::size_t before_head = 0; before_head <= 3; ++before_head) {
    for (std::size_t before_tail = 0; before_tail <= 3; ++before_tail) {
      SCOPED_TRACE(std::to_string(before_head) + " " + std::to_string(before_tail));
      const std::string start(kHalf - before_head, 'a');
      const std::string end = std::string(kHalf - 3 + before_tail - 1, 'z') + ".";
      const std::string message = start + wide + middle + wide + end;
      const std::string head = before_head == 3 ? start + wide : start;
      const std::string tail = before_tail == 0 ? wide + end : end;
      const std::size_t left_out = message.size() - head.size() - tail.size();
      EXPECT_EQ(ErrorLine(message), "gratings-render: " + head + "... (" +
                                        std::to_string(left_out) + " bytes left out) ..." + tail);
    }
  }
}

}  // namespace
}  // namespace gratings
