#include "window/run_handler.h"

#include <optional>
#include <string>
#include <string_view>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The message as text; a byte that is not part of well-formed UTF-8 (from a file name in
// another encoding) shows as \xHH instead of vanishing into a replacement character.
QString MessageText(std::string_view message) {
  QString text;
  std::size_t start = 0;  // the first byte not yet added
  for (std::size_t i = 0; i < message.size();) {
    const std::size_t length = Utf8SequenceLength(message.substr(i));
    if (length > 0) {
      i += length;
      continue;
    }
    text += QString::fromUtf8(message.data() + start, static_cast<qsizetype>(i - start));
    const auto byte = static_cast<unsigned char>(message[i]);
    text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, '0');
    start = ++i;
  }
  text += QString::fromUtf8(message.data() + start,
                            static_cast<qsizetype>(message.size() - start));
  return text;
}

}  // namespace

void RunHandler(const std::function<void()>& handler,
                const std::function<void(const QString& text)>& show_error) {
  std::optional<std::string> message;
  try {
    handler();
  } catch (const Exception& error) {
    message = error.Message();
  }
  // The box runs its own event loop: show it outside the catch block.
  if (message) show_error(MessageText(ErrorBoxText(*message)));
}

}  // namespace gratings
