// ErrorBoxText: the text the error box shows for an error's message (UTF-8), and the text of
// the renderer command's error line.
//
// The message itself, with "." appended when the message is not empty and its last character
// is greater than "." (every letter, every digit and every non-ASCII character is). The last
// byte is compared as an unsigned value: in UTF-8 the last byte of a non-ASCII character is
// 0x80 or above, so this gives the same answer as comparing the whole character.
#ifndef GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_
#define GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_

#include <string>
#include <string_view>

namespace gratings {

std::string ErrorBoxText(std::string_view message);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_
