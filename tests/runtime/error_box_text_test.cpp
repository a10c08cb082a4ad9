#include "runtime/error_box_text.h"

#include <gtest/gtest.h>

#include <string_view>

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

}  // namespace
}  // namespace gratings
