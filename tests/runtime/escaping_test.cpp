// The escaping variants: what each keeps and escapes, and that the escapes can be undone.
#include "runtime/escaping.h"

#include <gtest/gtest.h>

#include <string>

namespace gratings {
namespace {

TEST(EscapingTest, ALineKeepsPrintableUtf8AndEscapesTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text 0123 ~!", "plain text 0123 ~!"},
      {"'１２' は数値ではありません", "'１２' は数値ではありません"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},  // not to be read back as "A"
      // C1 controls (U+0080, U+009B), next to the first character after them (U+00A0).
      {"\xc2\x80\xc2\x9b\xc2\xa0", "\\xc2\\x80\\xc2\\x9b\xc2\xa0"},
      // Bytes that are not UTF-8: stray continuation, lone lead, cut sequence, overlong,
      // surrogate, beyond U+10FFFF, and bytes never used.
      {"a\xff" "b", "a\\xffb"},
      {"\x80", "\\x80"},
      {"\xc3", "\\xc3"},
      {"\xe3\x81", "\\xe3\\x81"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xf5\xfe", "\\xf5\\xfe"},
      // Valid sequences of every length survive, up to U+10FFFF.
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
      // Bidirectional controls: RLO (U+202E), LRE (U+202A), the isolates (U+2066, U+2069),
      // the marks (U+200F, U+061C); their neighbours U+202F, U+2065 and U+206A are kept.
      {"a\xe2\x80\xae" "b", "a\\xe2\\x80\\xaeb"},
      {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8f\\xd8\\x9c"},
      {"\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      // A valid character right after an invalid byte is kept.
      {"\xe3\xe3\x81\x82", "\\xe3\xe3\x81\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForLine(c.text), c.shown) << c.shown;
}

// Every byte value, in every position, survives a trip through the ASCII escapes; what comes
// out is printable ASCII only.
TEST(EscapingTest, AsciiEscapesRoundTripEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string texts[] = {"", "plain", "back\\slash", "\\x41", all, "\xe3\x81\x82 \xff", "12 "};
  for (const std::string& text : texts) {
    const std::string escaped = EscapeToAscii(text);
    for (const char c : escaped) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << escaped;
    EXPECT_EQ(UnescapeAscii(escaped), text) << escaped;
  }
  EXPECT_EQ(EscapeToAscii("a\\b\n\xc3\xa9"), "a\\\\b\\x0a\\xc3\\xa9");
  // Anything the escapes never write is refused.
  for (const std::string bad : {"\\", "\\x4", "\\xg1", "\\n", "tab\tin", "\xc3\xa9"}) {
    EXPECT_FALSE(UnescapeAscii(bad).has_value()) << bad;
  }
}

// For a window: well-formed UTF-8 is kept whatever it is (controls and backslashes too), and a
// byte that is not shows as \xHH in upper case.
TEST(EscapingTest, ShownTextKeepsUtf8AndShowsOtherBytes) {
  EXPECT_EQ(ShowInvalidUtf8("ファイル a\\b\n\xe2\x80\xae"), "ファイル a\\b\n\xe2\x80\xae");
  EXPECT_EQ(ShowInvalidUtf8("name\xff\xfe.bmp"), "name\\xFF\\xFE.bmp");
  EXPECT_EQ(ShowInvalidUtf8("\xe3\x81"), "\\xE3\\x81");
}

TEST(EscapingTest, HexDigits) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(HexDigitValue(digits[i]), static_cast<int>(i < 16 ? i : i - 6)) << digits[i];
  }
  for (const char c : std::string("gG/:@`\0 x")) EXPECT_EQ(HexDigitValue(c), -1) << c;
}

}  // namespace
}  // namespace gratings
