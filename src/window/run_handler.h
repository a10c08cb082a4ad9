// RunHandler: runs one event handler of the window so that no program error crosses Qt's event
// loop (Qt does not support exceptions thrown through it).
//
// When the handler throws a gratings::Exception, the rest of the handler is skipped and
// `show_error` is called, after the exception has been dropped, with the error box's text for
// its message (runtime/error_box_text.h), in which bytes that are not UTF-8 (a file name in
// another encoding) show as \xHH. Whatever the handler had already done stays done, and
// the program goes on. Exceptions of other types are not the program's errors and are not
// caught.
#ifndef GRATINGS_WINDOW_RUN_HANDLER_H_
#define GRATINGS_WINDOW_RUN_HANDLER_H_

#include <QString>

#include <functional>

namespace gratings {

void RunHandler(const std::function<void()>& handler,
                const std::function<void(const QString& text)>& show_error);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_RUN_HANDLER_H_
