#include "runtime/str_to_int.h"

#include <cstddef>

#include "runtime/errors.h"
#include "runtime/escaping.h"

namespace gratings {

std::int32_t StrToInt(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  // Hexadecimal: "$", "x", "X", "0x" or "0X", then one or more hexadecimal digits.
  std::size_t hex_start = n + 1;  // n + 1: not hexadecimal
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex_start = i + 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex_start = i + 2;
  }
  if (hex_start <= n) {
    if (hex_start == n) throw EConvertError(text);  // a prefix alone
    std::uint64_t value = 0;
    for (std::size_t j = hex_start; j < n; ++j) {
      const int d = HexDigitValue(text[j]);
      if (d < 0) throw EConvertError(text);
      value = value * 16 + static_cast<std::uint64_t>(d);
      if (value > 0xFFFFFFFFu) throw EConvertError(text);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  // Decimal: an optional sign, then one or more digits.
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == n) throw EConvertError(text);  // empty, blanks only, or a sign alone
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw EConvertError(text);
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) throw EConvertError(text);
  }
  const auto magnitude = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace gratings
