#include "runtime/error_box_text.h"

#include "runtime/errors.h"

namespace gratings {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::optional<QuotedText> QuotedTextIn(std::string_view box_text) {
  for (const QuotingWords& words : kQuotingMessages) {
    // The words after the text as the box shows them: ErrorBoxText's rule applied to them
    // alone gives the same ending, as they end the message.
    const std::string after = ErrorBoxText(words.after);
    if (box_text.size() >= words.before.size() + after.size() &&
        box_text.starts_with(words.before) && box_text.ends_with(after)) {
      return QuotedText{words.before.size(), after.size()};
    }
  }
  return std::nullopt;
}

}  // namespace gratings
