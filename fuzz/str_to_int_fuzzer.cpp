// The field conversion against an independent statement of its rules, written here:
//   blanks (spaces only) may lead; then either a hexadecimal number, "$", "x", "X", "0x" or
//   "0X" and one or more hexadecimal digits whose value fits 32 bits (taken as two's
//   complement), or a decimal one, an optional "+" or "-" and one or more digits whose value
//   lies from -2147483648 to 2147483647. Nothing may follow. Anything else is EConvertError
//   quoting the whole text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"
#include "runtime/str_to_int.h"

namespace {

bool AllOf(std::string_view text, bool (*is)(char)) {
  for (const char c : text) {
    if (!is(c)) return false;
  }
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}
// Whether the decimal digits `a` (no leading zeros) name a number not above `b`.
bool NotAbove(std::string_view a, std::string_view b) {
  return a.size() < b.size() || (a.size() == b.size() && a <= b);
}

std::optional<std::int32_t> Expected(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  std::optional<std::string_view> hex;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    hex = text.substr(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    hex = text.substr(1);
  }
  if (hex) {
    if (hex->empty() || !AllOf(*hex, IsHexDigit)) return std::nullopt;
    const std::string_view digits = WithoutLeadingZeros(*hex);
    if (digits.size() > 8) return std::nullopt;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16)));
  }
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !AllOf(text, IsDigit)) return std::nullopt;
  const std::string_view digits = WithoutLeadingZeros(text);
  if (!NotAbove(digits, negative ? "2147483648" : "2147483647")) return std::nullopt;
  const long long magnitude = std::stoll(std::string(digits));
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = Expected(text);
  try {
    const std::int32_t value = StrToInt(text);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(value == *expected);
  } catch (const EConvertError& e) {
    FUZZ_CHECK(!expected.has_value());
    FUZZ_CHECK(e.Message() == EConvertError(text).Message());
  }
  return 0;
}
