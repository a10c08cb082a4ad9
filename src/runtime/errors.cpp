#include "runtime/errors.h"

namespace gratings {

EInvalidOp::EInvalidOp() : Exception("不正な浮動小数点数演算命令") {}

EZeroDivide::EZeroDivide() : Exception("0 による浮動小数点数除算") {}

EConvertError::EConvertError(std::string_view text)
    : Exception("'" + std::string(text) + "' は数値ではありません") {}

EFCreateError::EFCreateError(std::string_view file_name)
    : Exception("ファイル " + std::string(file_name) + " を作成できません") {}

EWriteError::EWriteError() : Exception("ストリームへの書き込みエラー") {}

}  // namespace gratings
