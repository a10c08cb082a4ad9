#include "cli/error_line.h"

#include "runtime/error_box_text.h"
#include "runtime/escaping.h"

namespace gratings {

std::string ErrorLine(std::string_view message) {
  return "gratings-render: " + EscapeForLine(ErrorBoxText(message));
}

void PrintErrorLine(std::FILE* err, std::string_view message) {
  const std::string line = ErrorLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
}

}  // namespace gratings
