// The renderer's error line: "gratings-render: " and the error box's text for a message, made
// safe to print as exactly one line that a script can take apart.
//
// The escapes are EscapeForLine's (runtime/escaping.h): printable UTF-8 kept, backslashes,
// controls (bidirectional ones too) and bytes that are not UTF-8 escaped, reversibly.
#ifndef GRATINGS_CLI_ERROR_LINE_H_
#define GRATINGS_CLI_ERROR_LINE_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/escaping.h"  // EscapeForLine

namespace gratings {

// "gratings-render: " + EscapeForLine(ErrorBoxText(message)), without the newline.
std::string ErrorLine(std::string_view message);

// Writes ErrorLine(message) and a newline to `err`, and flushes it.
void PrintErrorLine(std::FILE* err, std::string_view message);

}  // namespace gratings

#endif  // GRATINGS_CLI_ERROR_LINE_H_
