#include "window/run_handler.h"

#include <optional>
#include <string>
#include <string_view>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"
#include "runtime/escaping.h"

namespace gratings {
namespace {

// The message as text; a byte that is not part of well-formed UTF-8 (from a file name in
// another encoding) shows as \xHH instead of vanishing into a replacement character.
QString MessageText(std::string_view message) {
  const std::string shown = ShowInvalidUtf8(message);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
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
