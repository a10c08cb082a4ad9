#include "cli/error_line.h"

#include <cstdint>

#include "runtime/error_box_text.h"

namespace gratings {

namespace {

constexpr std::size_t kNoSequence = 0;

// The length of the valid UTF-8 sequence starting at text[i], or kNoSequence when the byte
// there does not start one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length;
  std::uint8_t second_min = 0x80, second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
    if (lead == 0xED) second_max = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // no overlong forms
    if (lead == 0xF4) second_max = 0x8F;  // nothing above U+10FFFF
  } else {
    return kNoSequence;
  }
  if (i + length > text.size()) return kNoSequence;
  if (byte(i + 1) < second_min || byte(i + 1) > second_max) return kNoSequence;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return kNoSequence;
  }
  return length;
}

// True for the characters that reorder the text around them on a terminal that lays out
// bidirectional text: the embeddings and overrides U+202A to U+202E, the isolates U+2066 to
// U+2069, and the marks U+200E, U+200F and U+061C. A file name holding U+202E could otherwise
// show a line whose words stand in another order than its bytes.
bool IsBidiControl(std::string_view sequence) {
  if (sequence.size() == 2) return sequence == "\xd8\x9c";  // U+061C
  if (sequence.size() != 3 || sequence[0] != '\xe2') return false;
  const auto second = static_cast<std::uint8_t>(sequence[1]);
  const auto third = static_cast<std::uint8_t>(sequence[2]);
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

void AppendHexEscape(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string EscapeForLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            AppendHexEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == kNoSequence) {
      AppendHexEscape(out, c);
      ++i;
    } else if ((c == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0) ||
               IsBidiControl(text.substr(i, length))) {
      // A C1 control character (U+0080 to U+009F), which terminals act on too, or a
      // bidirectional control: each of its bytes as an escape.
      for (std::size_t k = 0; k < length; ++k) {
        AppendHexEscape(out, static_cast<std::uint8_t>(text[i + k]));
      }
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string ErrorLine(std::string_view message) {
  return "gratings-render: " + EscapeForLine(ErrorBoxText(message));
}

void PrintErrorLine(std::FILE* err, std::string_view message) {
  const std::string line = ErrorLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
}

}  // namespace gratings
