#include "cli/error_line.h"

#include "runtime/error_box_text.h"
#include "runtime/escaping.h"

namespace gratings {

std::string ErrorLine(std::string_view message) {
  std::string text = ErrorBoxText(message);
  if (text.size() > kErrorLineShown) {
    // Cut between two UTF-8 characters, so that what is kept escapes as it would whole.
    std::size_t cut = kErrorLineShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    const std::size_t rest = text.size() - cut;
    text.resize(cut);
    text += "... (" + std::to_string(rest) + " more bytes)";
  }
  return "gratings-render: " + EscapeForLine(text);
}

void PrintErrorLine(std::FILE* err, std::string_view message) {
  const std::string line = ErrorLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
}

}  // namespace gratings
