#include "runtime/errors.h"

#include <new>
#include <stdexcept>

namespace gratings {

EInvalidOp::EInvalidOp() : Exception("不正な浮動小数点数演算命令") {}

EZeroDivide::EZeroDivide() : Exception("0 による浮動小数点数除算") {}

namespace {

// The message quoting `text` between `words`: appended piece by piece rather than with
// operator+ on a prepended literal, which GCC 12 warns about wrongly.
std::string Quoting(const QuotingWords& words, std::string_view text) {
  std::string message(words.before);
  (message += text) += words.after;
  return message;
}

}  // namespace

EConvertError::EConvertError(std::string_view text)
    : Exception(Quoting(kConvertErrorWords, text)) {}

EFCreateError::EFCreateError(std::string_view file_name, int error_number)
    : Exception(Quoting(kCreateErrorWords, file_name)), error_number_(error_number) {}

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
