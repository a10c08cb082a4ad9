// The error box: how the window tells the user that an event's handler stopped with an error.
//
// ShowErrorBox shows a message box with the error icon, the given caption and text and a
// single OK button. It is application-modal: every window of the program is blocked until OK
// (or Esc, or the box's close box) dismisses it, and the window that was active before it is
// active again afterwards. It returns when the box is closed.
//
// ErrorBoxFn is the form such a function takes where a window is given one: the window passes
// ShowErrorBox, tests pass a recorder so that nothing blocks.
#ifndef GRATINGS_WINDOW_ERROR_BOX_H_
#define GRATINGS_WINDOW_ERROR_BOX_H_

#include <QString>

#include <functional>

class QWidget;

namespace gratings {

// `parent` is the window the box is centred on, or nullptr.
using ErrorBoxFn =
    std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_ERROR_BOX_H_
