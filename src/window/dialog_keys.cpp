#include "window/dialog_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

namespace gratings {

namespace {

constexpr Qt::KeyboardModifiers kHeldModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The key of the mnemonic in a caption ("閉じる(&C)" gives Qt::Key_C), or 0.
int MnemonicKey(const QString& caption) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  if (mnemonic.isEmpty()) return 0;
  return mnemonic[0].key();
}

}  // namespace

DialogKeys::DialogKeys(QPushButton* default_button, QObject* parent)
    : QObject(parent), default_button_(default_button) {
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { ShowDefaultFrame(now); });
  ShowDefaultFrame(nullptr);
}

void DialogKeys::Watch(QWidget* control) {
  control->installEventFilter(this);
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    // Enter is handled here; a push button's own auto-default Enter would bypass the rules.
    button->setAutoDefault(false);
    push_buttons_.append(button);
  }
  ShowDefaultFrame(QApplication::focusWidget());
}

void DialogKeys::ShowDefaultFrame(QWidget* focus) {
  QPushButton* framed = qobject_cast<QPushButton*>(focus);
  if (framed == nullptr || !push_buttons_.contains(framed)) framed = default_button_;
  for (const QPointer<QPushButton>& button : push_buttons_) {
    if (button) button->setDefault(button == framed);
  }
  if (default_button_) default_button_->setDefault(default_button_ == framed);
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers held = key->modifiers() & kHeldModifiers;

  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (held == Qt::NoModifier) {
        QPushButton* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !push_buttons_.contains(button)) button = default_button_;
        if (button) button->click();
      }
      return true;
    }
    case Qt::Key_Escape:
      return true;
    default:
      break;
  }

  // The close letter ignores case: Shift only makes the capital, as Caps Lock does. Alone (or
  // with Shift) it counts on a button; with Alt it counts anywhere. Alt+letter itself is Qt's
  // mnemonic shortcut and never arrives here; Alt+Shift+letter is no shortcut of Qt's, so it is
  // taken here and pressed the way Qt presses a mnemonic.
  if (key->modifiers() & Qt::MetaModifier) return false;
  const Qt::KeyboardModifiers without_shift = held & ~Qt::ShiftModifier;
  const bool alone = without_shift == Qt::NoModifier;
  const bool with_alt = without_shift == Qt::AltModifier;
  if (!with_alt && !(alone && qobject_cast<QAbstractButton*>(watched) != nullptr)) return false;
  for (const QPointer<QPushButton>& button : push_buttons_) {
    if (button && button->isEnabled() && MnemonicKey(button->text()) == key->key()) {
      if (with_alt) {
        button->animateClick();
      } else {
        button->click();
      }
      return true;
    }
  }
  return false;
}

}  // namespace gratings
