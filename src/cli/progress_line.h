// ProgressLine: a one-line progress display of a stimulus set on standard error, redrawn in
// place ("\r", then the line, then erase to its end): figures done out of the total, the rate
// and the time left. It only draws when it is enabled, which the renderer does when standard
// error is a terminal and --quiet was not given; redraws come at most ten times a second and
// once at the end. Clear() erases the line, so that an error line can be printed in its place.
// The line is cut to one column less than the terminal's width, so that it never wraps (a
// wrapped line would scroll at each redraw instead of being redrawn in place).
#ifndef GRATINGS_CLI_PROGRESS_LINE_H_
#define GRATINGS_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace gratings {

// "37/200 figures, 12.5/s, 13s left" (no rate and time before the first figure is done).
std::string FormatProgress(std::uint64_t done, std::uint64_t total, double elapsed_seconds);

// `line` (ASCII, as FormatProgress makes it) cut to at most `columns` characters.
std::string FitToColumns(std::string line, std::size_t columns);

class ProgressLine {
 public:
  ProgressLine(std::FILE* stream, bool enabled, std::uint64_t total);
  ~ProgressLine();

  void Update(std::uint64_t done);
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* stream_;
  bool enabled_;
  std::uint64_t total_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
  bool shown_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_CLI_PROGRESS_LINE_H_
