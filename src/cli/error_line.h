// The renderer's error line: "gratings-render: " and the error box's text for a message, made
// safe to print as exactly one line that a script can take apart.
//
// The escapes are EscapeForLine's (runtime/escaping.h): printable UTF-8 kept, backslashes,
// controls (bidirectional ones too) and bytes that are not UTF-8 escaped, reversibly.
#ifndef GRATINGS_CLI_ERROR_LINE_H_
#define GRATINGS_CLI_ERROR_LINE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/escaping.h"  // EscapeForLine

namespace gratings {

// At most kErrorLineShown bytes of the error box's text are shown (a cell of a parameter file
// may be megabytes long): a longer text keeps its first and its last kErrorLineShown / 2
// bytes or a little less, cut between whole characters, and "... (N bytes left out) ..." takes
// the place of the middle, so the reason at the end of the message is still there.
inline constexpr std::size_t kErrorLineShown = 4096;

// "gratings-render: " + EscapeForLine(ErrorBoxText(message)), without the newline.
std::string ErrorLine(std::string_view message);

// Writes ErrorLine(message) and a newline to `err`, and flushes it.
void PrintErrorLine(std::FILE* err, std::string_view message);

}  // namespace gratings

#endif  // GRATINGS_CLI_ERROR_LINE_H_
