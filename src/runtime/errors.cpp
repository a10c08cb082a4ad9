#include "runtime/errors.h"

#include <new>
#include <stdexcept>

namespace gratings {

EInvalidOp::EInvalidOp() : Exception("不正な浮動小数点数演算命令") {}

EZeroDivide::EZeroDivide() : Exception("0 による浮動小数点数除算") {}

namespace {

// The text quoted: appended rather than prepended, which GCC 12 warns about wrongly.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  (quoted += text) += '\'';
  return quoted;
}

}  // namespace

EConvertError::EConvertError(std::string_view text)
    : Exception(Quoted(text) + " は数値ではありません") {}

EFCreateError::EFCreateError(std::string_view file_name, int error_number)
    : Exception("ファイル " + std::string(file_name) + " を作成できません"),
      error_number_(error_number) {}

EWriteError::EWriteError(int error_number)
    : Exception("ストリームへの書き込みエラー"), error_number_(error_number) {}

std::string MessageOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
      dynamic_cast<const std::length_error*>(&e) != nullptr) {
    return "out of memory";
  }
  return "internal error";
}

}  // namespace gratings
