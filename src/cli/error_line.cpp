#include "cli/error_line.h"

#include "runtime/error_box_text.h"
#include "runtime/escaping.h"

namespace gratings {

namespace {

// `at`, or the start of the well-formed UTF-8 character that `at` falls inside, so that a
// cut there leaves every character whole (and each part escapes as it would in the whole).
std::size_t CharacterStart(std::string_view text, std::size_t at) {
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::size_t length = Utf8SequenceLength(text, at - back);
    if (length > back) return at - back;  // the character there runs past `at`
    if (length != 0) break;               // it ends at or before `at`
  }
  return at;
}

}  // namespace

std::string ErrorLine(std::string_view message) {
  std::string text = ErrorBoxText(message);
  if (text.size() > kErrorLineShown) {
    // The start says what the error is about and the end gives the reason (it follows the
    // quoted text of a long cell or name), so the middle goes.
    const std::size_t head_end = CharacterStart(text, kErrorLineShown / 2);
    std::size_t tail_start = text.size() - kErrorLineShown / 2;
    const std::size_t inside = CharacterStart(text, tail_start);
    if (inside < tail_start) tail_start = inside + Utf8SequenceLength(text, inside);
    text = text.substr(0, head_end) + "... (" + std::to_string(tail_start - head_end) +
           " bytes left out) ..." + text.substr(tail_start);
  }
  return "gratings-render: " + EscapeForLine(text);
}

void PrintErrorLine(std::FILE* err, std::string_view message) {
  const std::string line = ErrorLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
}

}  // namespace gratings
