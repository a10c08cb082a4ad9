/*
 * Checks StrToInt against a table that pairs each text with the integer it must give, or with
 * nothing where it must raise EConvertError. The parameterized test runs once per row and, for a
 * refused text, compares the exception's message as well. A separate test catches the same kind of
 * failure through Exception and spells out the full message, so the quoting is also checked
 * without being rebuilt from the input.
 */
#include "runtime/str_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace gratings {
namespace {

struct Case {
  // A view built from a bare literal ends at the first NUL, so the row holding "1\0" passes its
  // length of 2; otherwise it would test plain "1".
  std::string_view text;
  std::optional<std::int32_t> value;  // nullopt: EConvertError
};

// GoogleTest prints a failing row through this operator, found because it shares Case's namespace.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  os << '"' << c.text << '"';
  return os;
}

constexpr std::optional<std::int32_t> kError = std::nullopt;

// Decimal text must fit the signed range, but hexadecimal may fill all 32 bits and wraps to
// negative: 2147483648 is refused while $80000000 gives INT32_MIN. Leading zeros do not count
// towards the width, so $00000000FFFFFFFF is -1 and $100000000 is refused.
const Case kCases[] = {
    // Decimal.
    {"0", 0},
    {"255", 255},
    {"12", 12},
    {" 12", 12},
    {"     12", 12},
    {"+0", 0},
    {"-0", 0},
    {"+12", 12},
    {"-12", -12},
    {"  -5", -5},
    {"007", 7},
    {"-007", -7},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"00000000002147483647", 2147483647},
    {"2147483648", kError},
    {"-2147483649", kError},
    {"99999999999999999999999", kError},
    {"12 ", kError},
    {"1 2", kError},
    {"12.0", kError},
    {"1e3", kError},
    {"1E3", kError},
    {"12a", kError},
    {"- 12", kError},
    {"+-1", kError},
    {"--1", kError},
    {"+", kError},
    {"-", kError},
    {" -", kError},
    {"", kError},
    {" ", kError},
    {"   ", kError},
    // Only U+0020 is skipped; other blanks and non-ASCII digits are plain characters.
    {"\t12", kError},
    {"12\t", kError},
    {"\n12", kError},
    {"\xC2\xA0" "12", kError},          // no-break space
    {"\xE3\x80\x80" "12", kError},      // ideographic space
    {"\xEF\xBC\x91\xEF\xBC\x92", kError},  // full-width digits 1 2
    {"1\xEF\xBC\x92", kError},
    {"\xD9\xA1", kError},                // Arabic-Indic digit one
    {std::string_view("1\0", 2), kError},
    // Hexadecimal.
    {"$ff", 255},
    {"$FF", 255},
    {"x1F", 31},
    {"X1f", 31},
    {"0x1f", 31},
    {"0X1f", 31},
    {"  $10", 16},
    {"  0x10", 16},
    {"$0", 0},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$ffffffff", -1},
    {"0xFFFFFFFE", -2},
    {"$00000000FFFFFFFF", -1},
    {"$100000000", kError},
    {"$FFFFFFFFF", kError},
    {"$", kError},
    {"x", kError},
    {"X", kError},
    {"0x", kError},
    {"0X", kError},
    {" $", kError},
    {"-$ff", kError},
    {"+$ff", kError},
    {"-0x1", kError},
    {"-x1", kError},
    {"$-1", kError},
    {"$+1", kError},
    {"0x-1", kError},
    {"$ ff", kError},
    {"$ff ", kError},
    {"$fg", kError},
    {"00x1", kError},
    {"0$1", kError},
    {"1x1", kError},
    {"$$1", kError},
    {"0xx1", kError},
    {"h10", kError},
    {"10h", kError},
    {"\xEF\xBC\x84" "ff", kError},       // full-width dollar sign
};

class StrToIntTest : public testing::TestWithParam<Case> {};

TEST_P(StrToIntTest, ConvertsOrRaises) {
  const Case& c = GetParam();
  if (c.value) {
    EXPECT_EQ(StrToInt(c.text), *c.value);
  } else {
    try {
      const std::int32_t v = StrToInt(c.text);
      ADD_FAILURE() << "accepted, gave " << v;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' は数値ではありません");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest, testing::ValuesIn(kCases));

TEST(StrToIntError, QuotesTheWholeTextExactly) {
  try {
    StrToInt("  12 ");
    // FAIL returns from the test, so the empty text is tried only after this one has raised.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'  12 ' は数値ではありません");
  }
  try {
    StrToInt("");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'' は数値ではありません");
  }
}

}  // namespace
}  // namespace gratings
