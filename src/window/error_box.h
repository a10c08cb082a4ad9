// The error box: how the window tells the user that an event's handler stopped with an error.
//
// ShowErrorBox shows an ErrorBox with the error icon, the given caption and text and a single
// OK button. It is application-modal: every window of the program is blocked until OK (or
// Enter, Esc, or the box's close box) dismisses it, and the window that was active before it
// is active again afterwards. It returns when the box is closed.
//
// The text is shown exactly as given, as plain text: nothing in it is interpreted as markup
// (tags, entities and image references show as the characters they are). The outside text an
// error quotes (a field's text, a file name: runtime/error_box_text.h) is shown isolated
// between a first strong isolate and a pop directional isolate, so that it reads in its own
// direction and the program's words around it always read in theirs, whatever directional
// controls it holds. What is copied from the box is the text as given, without those isolates. It is at any length
// in a read-only area that wraps it (between words where it can, anywhere else where it
// must), can be selected and copied, and scrolls when it is longer than the area. The box is
// sized to its text but never beyond a part of the screen, so it always fits there with OK in
// reach; when the text is too long to be seen whole, a line above the area shows its start and
// its end at once, with the middle left out. Showing a text of a million characters takes a
// fraction of a second.
//
// ErrorBoxFn is the form such a function takes where a window is given one: the window passes
// ShowErrorBox, tests pass a recorder so that nothing blocks.
#ifndef GRATINGS_WINDOW_ERROR_BOX_H_
#define GRATINGS_WINDOW_ERROR_BOX_H_

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace gratings {

// `parent` is the window the box is centred on, or nullptr.
using ErrorBoxFn =
    std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text);

class ErrorBox final : public QDialog {
  Q_OBJECT

 public:
  ErrorBox(QWidget* parent, const QString& caption, const QString& text);

  // The text, exactly as given.
  const QString& Text() const { return text_; }

  // End of public API. Test-only declarations follow: they let tests look at the box's parts
  // and press its button, and nothing else uses them.

  // The area that shows the text, with the isolates around the outside text; it receives the
  // text when the box is first shown.
  QPlainTextEdit* TextArea() const { return text_area_; }
  // The one-line view of the text's start and end; hidden while the whole text fits the area.
  QLabel* Summary() const { return summary_; }
  QLabel* Icon() const { return icon_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString text_;
  QLabel* icon_;
  QLabel* summary_;
  QPlainTextEdit* text_area_;
  QPushButton* ok_;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_ERROR_BOX_H_
