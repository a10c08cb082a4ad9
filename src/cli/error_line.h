// The renderer's error line: "gratings-render: " and the error box's text for a message, made
// safe to print as exactly one line that a script can take apart.
//
// EscapeForLine keeps printable UTF-8 as it is and writes everything else as an escape:
//   \\ for a backslash, \n \r \t for those control characters,
//   \xHH (two lower-case hex digits) for every other C0 control character, for DEL, for each
//   of the two bytes of a C1 control character (U+0080 to U+009F), for each byte of a
//   bidirectional control (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C: they
//   would reorder the line on a terminal), and for each byte that is
//   not part of a valid UTF-8 sequence (overlong forms, surrogates and values above U+10FFFF
//   count as invalid).
// Undoing the escapes gives back the original bytes exactly.
#ifndef GRATINGS_CLI_ERROR_LINE_H_
#define GRATINGS_CLI_ERROR_LINE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace gratings {

std::string EscapeForLine(std::string_view text);

// "gratings-render: " + EscapeForLine(ErrorBoxText(message)), without the newline.
std::string ErrorLine(std::string_view message);

// Writes ErrorLine(message) and a newline to `err`, and flushes it.
void PrintErrorLine(std::FILE* err, std::string_view message);

}  // namespace gratings

#endif  // GRATINGS_CLI_ERROR_LINE_H_
