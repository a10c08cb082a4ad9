/*
 * Converts a figure's texts to drawing parameters, and writes them to a line-based text and reads
 * them back. The number fields are picked out of kFieldTable once, and their order indexes the
 * defaults, the conversion, the writer and the parser, so a position means the same parameter
 * throughout. The parser checks lines, keys and escapes only; a value that is no number or pattern
 * word passes it and fails in ConvertFigureTexts.
 */
#include "cli/figure_texts.h"

#include "runtime/escaping.h"

#include <cstdint>
#include <optional>

#include "cli/command_line.h"
#include "runtime/str_to_int.h"

namespace gratings {

namespace {

constexpr std::string_view kPatternLineKey = "pattern";

// The table must have exactly kNumberTextCount rows with a key: one more makes at() throw, and one
// fewer leaves a null pointer that callers dereference.
std::array<const FieldRow*, kNumberTextCount> FindNumberFields() {
  std::array<const FieldRow*, kNumberTextCount> rows{};
  std::size_t n = 0;
  for (const FieldRow& row : kFieldTable) {
    if (!row.key.empty()) rows.at(n++) = &row;
  }
  return rows;
}

}  // namespace

const std::array<const FieldRow*, kNumberTextCount>& NumberFields() {
  static const std::array<const FieldRow*, kNumberTextCount> rows = FindNumberFields();
  return rows;
}

FigureTexts::FigureTexts() : pattern(kPatternNames[TFigureParams{}.Pattern]) {
  for (std::size_t i = 0; i < kNumberTextCount; ++i) {
    numbers[i] = std::string(NumberFields()[i]->default_text);
  }
}

TFigureParams ConvertFigureTexts(const FigureTexts& texts) {
  TFigureParams params;
  std::optional<std::int32_t> pattern;
  for (std::size_t p = 0; p < kPatternNames.size(); ++p) {
    // The pattern's number is its word's position in kPatternNames, so reordering the names
    // changes what a word converts to.
    if (texts.pattern == kPatternNames[p]) pattern = static_cast<std::int32_t>(p);
  }
  if (!pattern) {
    throw UsageError("unknown pattern '" + texts.pattern + "' (plaid, vertical or horizontal)");
  }
  params.Pattern = *pattern;
  for (std::size_t i = 0; i < kNumberTextCount; ++i) {
    params.*(NumberFields()[i]->feeds) = StrToInt(texts.numbers[i]);
  }
  return params;
}

std::string FormatParameterText(const FigureTexts& texts) {
  std::string out;
  out += kPatternLineKey;
  out += '=';
  // Escaping a newline inside the text keeps the value from ending its line early.
  out += EscapeToAscii(texts.pattern);
  out += '\n';
  for (std::size_t i = 0; i < kNumberTextCount; ++i) {
    out += NumberFields()[i]->key;
    out += '=';
    out += EscapeToAscii(texts.numbers[i]);
    out += '\n';
  }
  return out;
}

FigureTexts ParseParameterText(std::string_view text) {
  FigureTexts texts;
  std::array<bool, kNumberTextCount + 1> seen{};  // the numbers, then the pattern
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
    // Only the first '=' splits the line, so a value may hold more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw UsageError(where + " has no '='");
    const std::string_view key = line.substr(0, eq);
    const std::optional<std::string> value = UnescapeAscii(line.substr(eq + 1));
    if (!value) throw UsageError(where + " holds a malformed value");

    std::optional<std::size_t> slot;
    if (key == kPatternLineKey) slot = kNumberTextCount;
    for (std::size_t i = 0; i < kNumberTextCount; ++i) {
      if (key == NumberFields()[i]->key) slot = i;
    }
    if (!slot) throw UsageError(where + " names an unknown parameter '" + std::string(key) + "'");
    if (seen[*slot]) throw UsageError(where + " repeats '" + std::string(key) + "'");
    seen[*slot] = true;
    (*slot == kNumberTextCount ? texts.pattern : texts.numbers[*slot]) = *value;
  }
  // Unknown and repeated keys were refused above, so once every slot is seen there was one line
  // per key, and no default text is left in the result. An empty text skips the loop and fails
  // here.
  if (!seen[kNumberTextCount]) throw UsageError("no 'pattern' line");
  for (std::size_t i = 0; i < kNumberTextCount; ++i) {
    if (!seen[i]) throw UsageError("no '" + std::string(NumberFields()[i]->key) + "' line");
  }
  return texts;
}

}  // namespace gratings
