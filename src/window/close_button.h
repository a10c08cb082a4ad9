// TCloseButton: a push button of the close kind. It reads "閉じる(&C)" (shown as 閉じる(C) with
// the C underlined, Alt+C being its shortcut), shows the door glyph left of its caption, and a
// click closes the window it is in. It is neither a default nor a cancel button.
#ifndef GRATINGS_WINDOW_CLOSE_BUTTON_H_
#define GRATINGS_WINDOW_CLOSE_BUTTON_H_

#include <QPushButton>

namespace gratings {

class TCloseButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TCloseButton(QWidget* parent = nullptr);
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_CLOSE_BUTTON_H_
