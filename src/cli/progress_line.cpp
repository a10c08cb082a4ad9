#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace gratings {

namespace {

std::string Duration(double seconds) {
  const auto s = static_cast<std::uint64_t>(std::llround(seconds));
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string(s / 60 % 60) + "m";
}

}  // namespace

std::string FormatProgress(std::uint64_t done, std::uint64_t total, double elapsed_seconds) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " figures";
  if (done == 0 || elapsed_seconds <= 0) return line;
  const double rate = static_cast<double>(done) / elapsed_seconds;
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "%.1f", rate);
  line += ", " + std::string(rate_text) + "/s";
  if (done < total) line += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
  return line;
}

std::string FitToColumns(std::string line, std::size_t columns) {
  if (line.size() > columns) line.resize(columns);
  return line;
}

ProgressLine::ProgressLine(std::FILE* stream, bool enabled, std::uint64_t total)
    : stream_(stream), enabled_(enabled), total_(total) {
  Update(0);
}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(std::uint64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (shown_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  std::string line =
      FormatProgress(done, total_, std::chrono::duration<double>(now - start_).count());
  // A line as wide as the terminal, or wider, wraps, and "\r" then goes back only to the start
  // of its last part: cut it to one column less than the width, asked each time since the
  // window may be resized.
  winsize size{};
  if (ioctl(fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    line = FitToColumns(line, size.ws_col - 1u);
  }
  std::fprintf(stream_, "\r%s\x1b[K", line.c_str());
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace gratings
