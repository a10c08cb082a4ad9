#include "runtime/error_box_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace gratings {
namespace {

struct Case {
  std::string_view message;
  std::string_view shown;
};

const Case kCases[] = {
    {"", ""},
    {"'' は数値ではありません", "'' は数値ではありません."},
    {"'12 ' は数値ではありません", "'12 ' は数値ではありません."},
    {"ファイル /no/such/dir/a.bmp を作成できません",
     "ファイル /no/such/dir/a.bmp を作成できません."},
    {"ストリームへの書き込みエラー", "ストリームへの書き込みエラー."},
    {"0 による浮動小数点数除算", "0 による浮動小数点数除算."},
    {"abc", "abc."},
    {"Z", "Z."},
    {"a0", "a0."},
    {"9", "9."},
    {"/", "/."},  // '/' (0x2F) is above '.'
    {"end.", "end."},
    {"end-", "end-"},  // '-' (0x2D) is below '.'
    {"end,", "end,"},
    {"end ", "end "},
    {"end!", "end!"},
    {"end)", "end)"},
    {"'", "'"},
    {"end:", "end:."},
    {"end?", "end?."},
    {"caf\xC3\xA9", "caf\xC3\xA9."},  // any non-ASCII last character
};

class ErrorBoxTextTest : public testing::TestWithParam<Case> {};

TEST_P(ErrorBoxTextTest, AppendsAFullStopAboveDot) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTextTest, testing::ValuesIn(kCases));

// The outside text of a quoting error is found between the program's words, whatever it
// holds, those very words included; other texts hold none.
TEST(QuotedTextIn, FindsTheTextTheErrorQuotesWhateverItHolds) {
  const std::string tricky[] = {
      "",
      "12",
      "\xE2\x80\xAE" "12345",                          // U+202E
      "' は数値ではありません",                       // the conversion error's own words
      "ファイル x を作成できません",                   // the create error's
      "a'b' は数値ではありません.'",
      "\xEF\xBB\xBF" "12",                              // U+FEFF
      "\xFF\xFE",                                     // not UTF-8
      "1\n2",
  };
  for (const std::string& text : tricky) {
    for (const std::string& message :
         {EConvertError(text).Message(), EFCreateError(text, 0).Message()}) {
      const std::string box = ErrorBoxText(message);
      const std::optional<QuotedText> found = QuotedTextIn(box);
      ASSERT_TRUE(found.has_value()) << box;
      EXPECT_EQ(box.substr(found->words_before,
                           box.size() - found->words_before - found->words_after),
                text)
          << box;
    }
  }
}

TEST(QuotedTextIn, OtherTextsHoldNone) {
  for (const std::string& box :
       {ErrorBoxText(EWriteError(0).Message()), ErrorBoxText(EZeroDivide().Message()),
        ErrorBoxText(EInvalidOp().Message()), std::string("out of memory"), std::string(""),
        std::string("'"), std::string("' は数値ではありません"),  // no full stop: not a box text
        std::string("ファイル を作成できません.")}) {
    EXPECT_FALSE(QuotedTextIn(box).has_value()) << box;
  }
}

}  // namespace
}  // namespace gratings
