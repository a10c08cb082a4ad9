#include "window/run_handler.h"

#include <optional>
#include <string>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"

namespace gratings {

void RunHandler(const std::function<void()>& handler,
                const std::function<void(const QString& text)>& show_error) {
  std::optional<std::string> message;
  try {
    handler();
  } catch (const Exception& error) {
    message = error.Message();
  }
  // The box runs its own event loop: show it outside the catch block.
  if (message) show_error(QString::fromStdString(ErrorBoxText(*message)));
}

}  // namespace gratings
