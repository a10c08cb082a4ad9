#include "cli/error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace gratings {
namespace {

TEST(ErrorLineTest, EscapesWhatIsNotPrintableUtf8) {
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

TEST(ErrorLineTest, LineIsTheErrorBoxTextEscaped) {
  EXPECT_EQ(ErrorLine("'1\n2' は数値ではありません"),
            "gratings-render: '1\\n2' は数値ではありません.");
  EXPECT_EQ(ErrorLine("ends in a newline\n"), "gratings-render: ends in a newline\\n");
  EXPECT_EQ(ErrorLine(""), "gratings-render: ");
}

}  // namespace
}  // namespace gratings
