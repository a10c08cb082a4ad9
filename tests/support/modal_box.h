// WhenErrorBoxShown: runs `inspect` on the next application-modal error box as soon as it is
// shown, then presses its OK button, so that a test can look at a real, blocking box without
// blocking itself. `inspect` may wait (QTest::qWaitFor) inside the box's own loop. Gives up,
// leaving the test's check unmet, if no box appears within the timeout (generous: machines are
// shared and may be slow).
#ifndef GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_
#define GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "window/error_box.h"

namespace gratings {

inline void WhenErrorBoxShown(const std::function<void(ErrorBox*)>& inspect,
                              int timeout_ms = 30000) {
  auto* poll = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, inspect, timeout_ms] {
    auto* box = qobject_cast<ErrorBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible()) {
      poll->deleteLater();
      poll->stop();
      inspect(box);
      box->OkButton()->click();
    } else if (clock->elapsed() > timeout_ms) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_MODAL_BOX_H_
