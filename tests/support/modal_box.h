// WhenMessageBoxShown: runs `inspect` on the next application-modal message box as soon as it is
// shown, then presses its OK button, so that a test can look at a real, blocking box without
// blocking itself. `inspect` may wait (QTest::qWaitFor) inside the box's own loop. Gives up,
// leaving the test's check unmet, if no box appears within the timeout (generous: machines are
// shared and may be slow).
#ifndef GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_
#define GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace gratings {

inline void WhenMessageBoxShown(const std::function<void(QMessageBox*)>& inspect,
                                int timeout_ms = 30000) {
  auto* poll = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, inspect, timeout_ms] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible()) {
      poll->deleteLater();
      poll->stop();
      inspect(box);
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    } else if (clock->elapsed() > timeout_ms) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_
