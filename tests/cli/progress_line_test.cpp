// The progress line's text, and that nothing is drawn when it is disabled.
#include "cli/progress_line.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gratings {
namespace {

TEST(ProgressLineTest, ShowsDoneTotalRateAndTimeLeft) {
  EXPECT_EQ(FormatProgress(0, 200, 0.0), "0/200 figures");
  EXPECT_EQ(FormatProgress(50, 200, 4.0), "50/200 figures, 12.5/s, 12s left");
  EXPECT_EQ(FormatProgress(100, 20000, 10.0), "100/20000 figures, 10.0/s, 33m 10s left");
  EXPECT_EQ(FormatProgress(1, 100000, 1.0), "1/100000 figures, 1.0/s, 27h 46m left");
  EXPECT_EQ(FormatProgress(200, 200, 8.0), "200/200 figures, 25.0/s");
}

std::string Drawn(bool enabled) {
  std::FILE* f = std::tmpfile();
  {
    ProgressLine line(f, enabled, 3);
    line.Update(1);
    line.Update(3);
    line.Clear();
  }
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

TEST(ProgressLineTest, DrawsInPlaceOnlyWhenEnabled) {
  EXPECT_EQ(Drawn(false), "");
  const std::string text = Drawn(true);
  EXPECT_EQ(text.rfind("\r0/3 figures\x1b[K", 0), 0u) << text;
  EXPECT_NE(text.find("\r3/3 figures, "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\x1b[K")) << text;  // erased at the end
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

// On a terminal narrower than the line, every redraw is cut to one column less than the width,
// so that "\r" goes back to the start of the line instead of the start of its wrapped part.
TEST(ProgressLineTest, FitsATerminalNarrowerThanTheLine) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 12;
  size.ws_row = 5;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::FILE* stream = fdopen(slave, "w");
  ASSERT_NE(stream, nullptr);
  {
    ProgressLine line(stream, true, 123456);
    line.Update(123456);
  }
  std::fclose(stream);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
    if (shown.ends_with("\r\x1b[K")) break;  // the line was erased: everything is in
  }
  close(master);
  EXPECT_NE(shown.find("\r0/123456 fi\x1b[K"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r123456/1234\x1b[K"), std::string::npos) << shown;
  EXPECT_EQ(FitToColumns("12345", 3), "123");
  EXPECT_EQ(FitToColumns("12345", 9), "12345");
}

}  // namespace
}  // namespace gratings
