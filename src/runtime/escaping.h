// Escaping: one core that writes a byte string with some of its bytes as escapes, and the
// named variants the program uses, so that the UTF-8 check and the escape forms are written
// once. Every variant is exact: what it keeps is kept byte for byte, and where it escapes a
// backslash, undoing the escapes gives back the original bytes.
//
//   EscapeForLine     one printable line (the renderer's error lines): printable UTF-8 kept;
//                     "\\" for a backslash; \n \r \t; \xHH (lower case) for every other C0
//                     control, DEL, each byte of a C1 control (U+0080 to U+009F) or of a
//                     bidirectional control (U+202A to U+202E, U+2066 to U+2069, U+200E,
//                     U+200F, U+061C: they reorder a line on a terminal), and each byte that is
//                     not part of well-formed UTF-8.
//   EscapeToAscii     printable ASCII only (the PNG parameter text): 0x20 to 0x7E kept, "\\"
//                     for a backslash, \xHH (lower case) for every other byte.
//                     UnescapeAscii undoes it, and refuses (nothing) any other text.
//   ShowInvalidUtf8   text to show in a window (file names in error boxes): well-formed UTF-8
//                     kept whatever it is, \xHH (upper case) for each byte that is not part of
//                     it, so that such a byte shows instead of vanishing; backslashes kept.
//
// Well-formed UTF-8 excludes overlong forms, surrogates and values above U+10FFFF.
#ifndef GRATINGS_RUNTIME_ESCAPING_H_
#define GRATINGS_RUNTIME_ESCAPING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gratings {

// What the core escapes, beyond the bytes that are not well-formed UTF-8 (always \xHH).
struct EscapeRules {
  bool backslash = false;       // "\" as "\\"
  bool named_controls = false;  // \n \r \t by name (otherwise as \xHH with the other controls)
  bool controls = false;        // C0 controls, DEL, C1 and bidirectional controls as \xHH
  bool ascii_only = false;      // every byte above 0x7F as \xHH
  bool upper_case_hex = false;
};
std::string Escape(std::string_view text, const EscapeRules& rules);

std::string EscapeForLine(std::string_view text);
std::string EscapeToAscii(std::string_view text);
std::optional<std::string> UnescapeAscii(std::string_view text);
std::string ShowInvalidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0 when the byte
// there does not start one (1 for an ASCII byte).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Hexadecimal digits: their characters, lower case, and the value of one (-1 for anything
// that is not a digit, either case).
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
int HexDigitValue(char c);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_ESCAPING_H_
