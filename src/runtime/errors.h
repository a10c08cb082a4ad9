// The program's errors. Every error is a C++ exception derived from Exception, which carries
// the message text shown to the user (UTF-8). Handlers never swallow them: the window's event
// dispatcher and the renderer command catch Exception and show Message().
#ifndef GRATINGS_RUNTIME_ERRORS_H_
#define GRATINGS_RUNTIME_ERRORS_H_

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>

namespace gratings {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Floating-point invalid operation (0 / 0, square root of a negative number).
class EInvalidOp : public Exception {
 public:
  EInvalidOp();
};

// Floating-point division of a non-zero number by zero.
class EZeroDivide : public Exception {
 public:
  EZeroDivide();
};

// The program's words around the outside text (a field's text, a file name) in each message
// that quotes one: the message is `before`, the text exactly as given, then `after`.
struct QuotingWords {
  std::string_view before;
  std::string_view after;
};
inline constexpr QuotingWords kConvertErrorWords{"'", "' は数値ではありません"};
inline constexpr QuotingWords kCreateErrorWords{"ファイル ", " を作成できません"};
inline constexpr QuotingWords kQuotingMessages[] = {kConvertErrorWords, kCreateErrorWords};

// A text that is not a whole number; the message quotes the text exactly as given.
class EConvertError : public Exception {
 public:
  explicit EConvertError(std::string_view text);
};

// A file that cannot be created or opened for writing; the message names it exactly as given.
// ErrorNumber() is the system's reason (an errno value, taken where the error is thrown), or 0
// when none is known.
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(std::string_view file_name, int error_number = errno);
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

// A write that stored fewer bytes than asked; ErrorNumber() as for EFCreateError.
class EWriteError : public Exception {
 public:
  explicit EWriteError(int error_number = errno);
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

// A command line, a parameter file or a stored parameter text that cannot be used as given;
// the message says why (with the offending bytes as given, NUL bytes included).
class UsageError : public Exception {
 public:
  using Exception::Exception;
};

// The text to show for any exception: Message() of the program's own errors, whole (a NUL
// byte in it does not end it); for an exception from the standard library, a sentence of the
// program's own ("out of memory" for a failed allocation), never the library's text.
std::string MessageOf(const std::exception& e);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_ERRORS_H_
