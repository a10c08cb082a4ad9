/*
 * Writes a figure's texts as lines and reads them back strictly. The parser cuts one line at a
 * time off the front of `text` and marks its parameter in `seen`; the first fault throws, so no
 * half-read figure is returned.
 */
#include "parameters/parameter_text.h"

#include <array>
#include <optional>

#include "runtime/errors.h"
#include "runtime/escaping.h"

namespace gratings {

std::string FormatParameterText(const FigureTexts& texts) {
  std::string out;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    ((out += kParameters[i].key) += '=') += EscapeToAscii(texts[i]);
    // A line break within a value is already escaped, so this one can only end the line.
    out += '\n';
  }
  return out;
}

FigureTexts ParseParameterText(std::string_view text) {
  FigureTexts texts;
  std::array<bool, kParameterCount> seen{};
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      throw UsageError("line " + std::to_string(line_number) + " does not end");
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::string where = "line " + std::to_string(line_number);
    // Splits at the first '=', so a value may hold more of them: "radius=a=b" gives "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw UsageError(where + " has no '='");
    const std::string_view key = line.substr(0, eq);
    const std::optional<std::string> value = UnescapeAscii(line.substr(eq + 1));
    if (!value) throw UsageError(where + " holds a malformed value");

    const std::optional<std::size_t> slot = ParameterIndex(key);
    if (!slot) throw UsageError(where + " names an unknown parameter '" + std::string(key) + "'");
    if (seen[*slot]) throw UsageError(where + " repeats '" + std::string(key) + "'");
    seen[*slot] = true;
    texts[*slot] = *value;
  }
  // `texts` began with the defaults, so without this check a missing line would pass as a default.
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    if (!seen[i]) throw UsageError("has no '" + std::string(kParameters[i].key) + "' line");
  }
  return texts;
}

}  // namespace gratings
