// DialogKeys: the keys of a dialog-like window, for a window that is not a QDialog (Qt gives
// default-button behaviour only inside dialogs). Watch() each control of the window that takes
// the focus; while a watched control has the focus:
//
//   - Enter or Return without Shift, Ctrl or Alt clicks the focused control when it is a push
//     button, and the default button otherwise (a text field, a radio item). With Shift, Ctrl
//     or Alt held it clicks nothing.
//   - Esc does nothing.
//   - The mnemonic letter of a watched push button's caption, pressed while a button (push
//     button or radio item) has the focus, clicks that push button, in either case (Shift or
//     Caps Lock); with Ctrl held it does nothing, and in a text field it is typed. Alt plus the
//     letter, with or without Shift, presses that push button from any watched control (Alt
//     alone is Qt's own mnemonic shortcut; Alt+Shift is taken here and pressed the same way).
//
// The default frame: the focused push button carries it while a watched push button has the
// focus; otherwise the default button does.
#ifndef GRATINGS_WINDOW_DIALOG_KEYS_H_
#define GRATINGS_WINDOW_DIALOG_KEYS_H_

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>

class QWidget;

namespace gratings {

class DialogKeys : public QObject {
  Q_OBJECT

 public:
  // `default_button` must be watched too, and outlive this object.
  DialogKeys(QPushButton* default_button, QObject* parent);

  void Watch(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowDefaultFrame(QWidget* focus);

  // Guarded: the focus can change while the window's controls are being destroyed.
  QPointer<QPushButton> default_button_;
  QList<QPointer<QPushButton>> push_buttons_;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_DIALOG_KEYS_H_
