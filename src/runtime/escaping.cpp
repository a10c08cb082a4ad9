/*
 * Turns byte strings into text with some bytes written as escapes, and turns the ASCII form back
 * into bytes. Escape steps through its input by the lengths Utf8SequenceLength gives, and the
 * EscapeRules switches decide whether a sequence is copied or escaped. EscapeForLine,
 * EscapeToAscii and ShowInvalidUtf8 differ only in the switches they set. No state is kept between
 * calls.
 */
#include "runtime/escaping.h"

namespace gratings {

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// The characters that reorder the text around them on a terminal that lays out bidirectional
// text: a file name holding U+202E could otherwise show a line whose words stand in another
// order than its bytes.
bool IsBidiControl(std::string_view sequence) {
  if (sequence.size() == 2) return sequence == "\xd8\x9c";  // U+061C
  if (sequence.size() != 3 || sequence[0] != '\xe2') return false;
  const auto second = static_cast<std::uint8_t>(sequence[1]);
  const auto third = static_cast<std::uint8_t>(sequence[2]);
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

// Needs a non-empty, well-formed sequence: the second byte is read after a 0xC2 lead without a
// size check. Escape passes nothing else.
bool IsControl(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  // C1 controls, U+0080 to U+009F, which terminals act on too.
  if (lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0) return true;
  return IsBidiControl(sequence);
}

void AppendHexEscape(std::string& out, std::uint8_t byte, bool upper_case) {
  const char* digits = upper_case ? kUpperHexDigits : kLowerHexDigits;
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

}  // namespace

// `at` must be below text.size(), since the lead byte is read before any bounds check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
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
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would exceed U+10FFFF.
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end on a truncated
  // sequence.
  if (at + length > text.size()) return 0;
  if (byte(1) < second_min || byte(1) > second_max) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

std::string Escape(std::string_view text, const EscapeRules& rules) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0 || (rules.ascii_only && length > 1)) {
      // Not well-formed UTF-8 (or not ASCII where only ASCII is kept): byte by byte.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < bytes; ++k) {
        AppendHexEscape(out, static_cast<std::uint8_t>(text[i + k]), rules.upper_case_hex);
      }
      // A malformed lead skips one byte only, so the bytes after it are judged afresh: E3 81 41
      // gives two escapes, then a plain "A".
      i += bytes;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    i += length;
    // Testing the first byte is enough, as a longer sequence starts at 0xC2 or above. Named
    // controls are tested before IsControl, which would also match them.
    if (c == '\\' && rules.backslash) {
      out += "\\\\";
    } else if (rules.named_controls && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (rules.controls && IsControl(sequence)) {
      for (const char byte : sequence) {
        AppendHexEscape(out, static_cast<std::uint8_t>(byte), rules.upper_case_hex);
      }
    } else {
      out.append(sequence);
    }
  }
  return out;
}

std::string EscapeForLine(std::string_view text) {
  return Escape(text, {.backslash = true, .named_controls = true, .controls = true});
}

std::string EscapeToAscii(std::string_view text) {
  // named_controls stays off, so a newline becomes \x0a: UnescapeAscii does not read \n.
  return Escape(text, {.backslash = true, .controls = true, .ascii_only = true});
}

std::string ShowInvalidUtf8(std::string_view text) {
  return Escape(text, {.upper_case_hex = true});
}

std::optional<std::string> UnescapeAscii(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    if (c != '\\') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 1;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigitValue(text[i + 2]) >= 0 &&
               HexDigitValue(text[i + 3]) >= 0) {
      // For \x1b this is 1 * 16 + 11 = 27.
      out += static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
      // The loop's own ++i steps over the fourth character.
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  // An empty text gives an empty string, not nullopt.
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace gratings
