// StrToInt: the conversion of a text field to a 32-bit signed integer.
//
// Accepted texts (UTF-8; only the ASCII characters named here count, so a full-width digit, a
// tab or a non-breaking space is an ordinary character that makes the text an error):
//   - any number of leading spaces (U+0020 only), then
//   - decimal: an optional "+" or "-", one or more digits 0-9, nothing after them; the value
//     must lie in -2147483648 .. 2147483647. Leading zeros are allowed.
//   - hexadecimal: one of the prefixes "$", "x", "X", "0x", "0X" (no sign, neither before nor
//     after the prefix), one or more digits 0-9 A-F a-f, nothing after them; the value must fit
//     in 32 bits (leading zeros don't count) and is read as a two's-complement number, so
//     "$FFFFFFFF" is -1 and "$7FFFFFFF" is 2147483647.
// Everything else (an empty text, blanks only, a sign alone, a prefix alone, a trailing blank,
// a decimal point, ...) throws EConvertError, whose message quotes the whole text as given.
#ifndef GRATINGS_RUNTIME_STR_TO_INT_H_
#define GRATINGS_RUNTIME_STR_TO_INT_H_

#include <cstdint>
#include <string_view>

namespace gratings {

std::int32_t StrToInt(std::string_view text);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_STR_TO_INT_H_
