// ErrorBoxText: the text the error box shows for an error's message (UTF-8), and the text of
// the renderer command's error line.
//
// The message itself, with "." appended when the message is not empty and its last character
// is greater than "." (every letter, every digit and every non-ASCII character is). The last
// byte is compared as an unsigned value: in UTF-8 the last byte of a non-ASCII character is
// 0x80 or above, so this gives the same answer as comparing the whole character.
//
// QuotedTextIn: where the outside text (a field's text, a file name) lies in an error box
// text, so that a window can show it apart from the program's own words. When the text is
// ErrorBoxText of a message that quotes one (kQuotingMessages in runtime/errors.h), the byte
// counts of the program's words before it and after it (the appended "." included); the
// outside text is what lies between them. Both ends are matched, so the outside text may hold
// anything, those very words included. Nothing for any other text.
#ifndef GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_
#define GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gratings {

std::string ErrorBoxText(std::string_view message);

struct QuotedText {
  std::size_t words_before;
  std::size_t words_after;
};
std::optional<QuotedText> QuotedTextIn(std::string_view box_text);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_ERROR_BOX_TEXT_H_
