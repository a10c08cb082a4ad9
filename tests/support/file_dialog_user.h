// FileDialogUser: stands in for the user at every file dialog that opens while it lives, so
// that a test can drive the window's real, blocking save dialog without blocking itself.
//
// Each dialog that opens gets the next answer queued with Then(), in order, or is cancelled
// when none is left. An answer runs inside the dialog's own event loop once the dialog is the
// open modal window and its name box has the keyboard focus, as when a user starts typing.
// What every dialog showed when it opened is recorded. Any modal dialog (the file dialog, or a
// box that opened over it) that stays the open modal window for thirty seconds is rejected and
// the user counts as timed out, so that a test that goes wrong fails instead of hanging. That
// watch runs on a timer of its own: the poll cannot run again while an answer is running, and
// the answer is what may be stuck in a window that should not have opened.
#ifndef GRATINGS_TESTS_SUPPORT_FILE_DIALOG_USER_H_
#define GRATINGS_TESTS_SUPPORT_FILE_DIALOG_USER_H_

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace gratings {

class FileDialogUser {
 public:
  using Answer = std::function<void(QFileDialog&)>;

  // What a dialog showed when it opened.
  struct Opening {
    QString folder;    // absolute path of the folder shown
    QString name_box;  // the text of the name box
  };

  FileDialogUser() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { Watch(); });
    watchdog_.start(100);
  }
  FileDialogUser(const FileDialogUser&) = delete;
  FileDialogUser& operator=(const FileDialogUser&) = delete;

  // Types `name` into the name box, replacing what it held, and presses Enter.
  static Answer Type(QString name) {
    return [name = std::move(name)](QFileDialog& dialog) {
      QLineEdit* box = NameBox(dialog);
      box->clear();
      QTest::keyClicks(box, name);
      QTest::keyClick(box, Qt::Key_Return);
    };
  }
  // Presses Esc.
  static Answer Cancel() {
    return [](QFileDialog& dialog) { QTest::keyClick(NameBox(dialog), Qt::Key_Escape); };
  }

  void Then(Answer answer) { answers_.push_back(std::move(answer)); }

  const QList<Opening>& Openings() const { return openings_; }
  // How many dialogs were answered (each gets one answer, or Cancel).
  int Opened() const { return static_cast<int>(openings_.size()); }
  bool TimedOut() const { return timed_out_; }

  static QLineEdit* NameBox(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (dialog == answered_) return;
    QLineEdit* box = NameBox(*dialog);
    if (box == nullptr || !box->hasFocus()) return;
    answered_ = dialog;
    openings_.append({dialog->directory().absolutePath(), box->text()});
    Answer answer = Cancel();
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
    answer(*dialog);
  }

  void Watch() {
    auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (open != watched_) {
      watched_ = open;
      clock_.start();
    } else if (open != nullptr && clock_.elapsed() > 30000) {
      timed_out_ = true;
      open->reject();
    }
  }

  QTimer poll_;
  QTimer watchdog_;
  std::deque<Answer> answers_;
  QList<Opening> openings_;
  QPointer<QFileDialog> answered_;
  QPointer<QDialog> watched_;
  QElapsedTimer clock_;
  bool timed_out_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_FILE_DIALOG_USER_H_
