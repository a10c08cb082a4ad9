// A robustness run: a few thousand random key presses and mouse clicks on Form1, with the real
// error box, the real save dialog and the real figure painter, ending with a window that still
// redraws and saves.
//
// Input is delivered the way the window system delivers it: keys to the window, which passes
// them to the focused control, an open menu or a shortcut; clicks at a point of the window or of
// an open menu. Each event is handled to its end before the next one is sent (a button that a
// key presses visibly is waited for until it has clicked), so every save dialog that opens is
// cancelled and every error box is answered with OK from inside their own event loops, and no
// random input ever reaches them: nothing is written anywhere. The window is made in a fresh
// folder, its current directory, which must still be empty at the end. A route that closes the
// window (C on a button, Alt+C, the close button) ends that window, and a new one is made, as
// when the program is started again.
//
// The run is seeded: GRATINGS_ROBUSTNESS_SEED replaces the default seed, which is printed, so a
// failing run can be repeated. It stops after kSteps steps, or earlier when kTimeLimitMs has
// passed.
#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "figure/draw_figure.h"
#include "support/file_dialog_user.h"
#include "support/form_probe.h"
#include "support/qt_files.h"
#include "window/close_button.h"
#include "window/error_box.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

constexpr int kSteps = 5000;
constexpr qint64 kTimeLimitMs = 30000;
constexpr std::uint32_t kDefaultSeed = 20240615;

// Answers every modal window that opens: Cancel for a file dialog, OK for an error box. Any
// other modal window is unexpected; it is counted and rejected.
class ModalAnswerer {
 public:
  ModalAnswerer() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(2);
  }
  void Stop() { poll_.stop(); }

  int dialogs_cancelled = 0;
  int boxes_answered = 0;
  int others = 0;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<ErrorBox*>(modal)) {
      ++boxes_answered;
      box->OkButton()->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      ++dialogs_cancelled;
      dialog->reject();
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
      ++others;
      other->reject();
    }
  }

  QTimer poll_;
};

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  char text;  // the character typed, or 0 for a key that types nothing
};

// The keys tried, with the ones that matter to this window given more weight by repetition.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> k;
    const auto add = [&](int times, Qt::Key key, Qt::KeyboardModifiers mods, char text) {
      for (int i = 0; i < times; ++i) k.push_back({key, mods, text});
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    add(6, Qt::Key_Tab, none, 0);
    add(3, Qt::Key_Backtab, Qt::ShiftModifier, 0);
    for (Qt::Key arrow : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
      add(2, arrow, none, 0);
    }
    add(6, Qt::Key_Return, none, 0);
    add(1, Qt::Key_Enter, Qt::KeypadModifier, 0);
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
      add(1, Qt::Key_Return, held, 0);
    }
    add(2, Qt::Key_Escape, none, 0);
    add(1, Qt::Key_Space, none, ' ');
    add(3, Qt::Key_Backspace, none, 0);
    add(1, Qt::Key_Delete, none, 0);
    add(1, Qt::Key_Home, none, 0);
    add(1, Qt::Key_End, none, 0);
    for (char digit = '0'; digit <= '9'; ++digit) {
      add(digit == '0' ? 3 : 1, Qt::Key(Qt::Key_0 + (digit - '0')), none, digit);
    }
    add(1, Qt::Key_Minus, none, '-');
    add(1, Qt::Key_Dollar, Qt::ShiftModifier, '$');
    add(1, Qt::Key_X, none, 'x');
    add(1, Qt::Key_Period, none, '.');
    add(1, Qt::Key_C, none, 'c');
    add(1, Qt::Key_C, Qt::ShiftModifier, 'C');
    add(1, Qt::Key_C, Qt::AltModifier, 0);
    add(1, Qt::Key_C, Qt::ControlModifier, 0);
    add(1, Qt::Key_V, Qt::ControlModifier, 0);
    add(1, Qt::Key_A, Qt::ControlModifier, 0);
    add(1, Qt::Key_Z, Qt::ControlModifier, 0);
    add(1, Qt::Key_F, Qt::AltModifier, 0);
    add(1, Qt::Key_Alt, Qt::AltModifier, 0);
    add(1, Qt::Key_F10, none, 0);
    add(1, Qt::Key_F4, Qt::AltModifier, 0);
    return k;
  }();
  return keys;
}

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed) : random_(seed) {}

  // The window the next steps go to.
  void Attach(TForm1& form) {
    form_ = &form;
    // The places worth clicking: every control, each pattern item, the menu's title.
    targets_.clear();
    for (QWidget* control : form.findChildren<QWidget*>()) {
      if (!control->objectName().isEmpty() && control->isVisibleTo(&form)) {
        targets_.push_back(control);
      }
    }
    for (int i = 0; i < form.RadioGroup1->Count(); ++i) {
      targets_.push_back(form.RadioGroup1->Item(i));
    }
  }

  // Sends one random event, or a short burst of keys that types a number over a field's text,
  // and returns when it has been handled.
  void Step() {
    const int roll = Pick(100);
    if (roll < 20) {
      TypeNumber();
    } else if (roll < 55) {
      PressKey();
    } else {
      Click();
    }
  }

 private:
  bool Chance(int percent) { return Pick(100) < percent; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void PressKey() {
    const Key& key = Keys()[std::size_t(Pick(int(Keys().size())))];
    QWindow* window = form_->windowHandle();
    if (key.text != 0) {
      QTest::keyClick(window, key.text, key.modifiers);
    } else {
      QTest::keyClick(window, key.key, key.modifiers);
    }
  }

  // Ctrl+A, then a number: mostly a small one, at times 0 or a negative one, now and then any
  // 32-bit value, in decimal or after "$"; half of the time Enter follows. Typed into whatever
  // has the focus; only a field takes it, which keeps the fields from all ending up holding bad
  // texts, so that many redraws paint.
  void TypeNumber() {
    QWindow* window = form_->windowHandle();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    const int kind = Pick(10);
    QByteArray text;
    if (kind < 7) {
      text = QByteArray::number(Pick(301));
    } else if (kind < 9) {
      text = QByteArray::number(Pick(101) - 50);
    } else {
      const std::uint32_t any = random_();
      text = Chance(50) ? QByteArray::number(std::int32_t(any)) : "$" + QByteArray::number(any, 16);
    }
    for (char c : text) QTest::keyClick(window, c);
    if (Chance(50)) QTest::keyClick(window, Qt::Key_Return);
  }

  void Click() {
    const Qt::MouseButton button = Chance(90) ? Qt::LeftButton : Qt::RightButton;
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr && Chance(60)) {
      ClickIn(popup, QPoint(Pick(popup->width()), Pick(popup->height())), button);
      return;
    }
    QPoint at;
    if (Chance(75)) {
      QWidget* target = targets_[std::size_t(Pick(int(targets_.size())))];
      if (target == form_->MainMenu1) {
        // Mostly the menu's title at its left end.
        at = form_->MainMenu1->actionGeometry(form_->MainMenu1->actions().at(0)).center();
      } else {
        at = QPoint(Pick(std::max(1, target->width())), Pick(std::max(1, target->height())));
      }
      at = target->mapTo(form_, at);
    } else {
      at = QPoint(Pick(form_->width()), Pick(form_->height()));
    }
    ClickIn(form_, at, button);
  }

  static void ClickIn(QWidget* top_level, QPoint at, Qt::MouseButton button) {
    QWindow* window = top_level->windowHandle();
    if (window == nullptr) return;
    QTest::mouseClick(window, button, Qt::NoModifier, at);
  }

  TForm1* form_ = nullptr;
  std::mt19937 random_;
  std::vector<QWidget*> targets_;
};

std::uint32_t Seed() {
  const QByteArray given = qgetenv("GRATINGS_ROBUSTNESS_SEED");
  bool ok = false;
  const std::uint32_t seed = given.toUInt(&ok);
  return ok ? seed : kDefaultSeed;
}

// The offscreen platform says, each time a menu opens, that it cannot grab the keyboard or raise
// a window; thousands of those lines would bury the run's own report.
QtMessageHandler previous_handler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
    return;
  }
  previous_handler(type, context, message);
}

bool AnyButtonDown(const TForm1& form) {
  return form.Button1->isDown() || form.Button2->isDown() || form.BitBtn1->isDown();
}

}  // namespace

class RobustnessTest : public QObject {
  Q_OBJECT

 private slots:
  void RandomInputLeavesTheWindowWorking() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    previous_handler = qInstallMessageHandler(QuietHandler);
    const auto loud = qScopeGuard([] { qInstallMessageHandler(previous_handler); });
    const QString start_dir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(start_dir); });
    // A closed window is replaced by a new one; the test's application must not end meanwhile.
    QApplication::setQuitOnLastWindowClosed(false);

    int errors_shown = 0;
    int redraws = 0;
    const auto make_form = [&] {
      return std::make_unique<TForm1>(
          [&](QWidget* parent, const QString& caption, const QString& text) {
            ++errors_shown;
            ShowErrorBox(parent, caption, text);
          },
          [&](TCanvas& canvas, const TFigureParams& params) {
            ++redraws;
            DrawFigure(canvas, params);
          });
    };

    const std::uint32_t seed = Seed();
    qInfo("seed %u (set GRATINGS_ROBUSTNESS_SEED to repeat a run)", seed);
    Monkey monkey(seed);
    ModalAnswerer answerer;
    std::unique_ptr<TForm1> form;
    int steps = 0;
    int starts = 0;
    QElapsedTimer clock;
    clock.start();
    while (steps < kSteps && clock.elapsed() < kTimeLimitMs) {
      if (form == nullptr || !form->isVisible()) {
        form.reset();
        form = make_form();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        monkey.Attach(*form);
        ++starts;
      }
      monkey.Step();
      ++steps;
      // Alt+C and the like press a button visibly and click it a moment later.
      QVERIFY(QTest::qWaitFor([&] { return !AnyButtonDown(*form); }, 5000));
      QVERIFY2(QApplication::activeModalWidget() == nullptr, "a modal window stayed open");
    }
    answerer.Stop();
    qInfo("%d steps in %lld ms: %d windows, %d redraws, %d error boxes, %d save dialogs", steps,
          clock.elapsed(), starts, redraws, answerer.boxes_answered, answerer.dialogs_cancelled);

    // Every error box shown was a real one and was answered; every save dialog was cancelled,
    // so nothing was written.
    QCOMPARE(answerer.others, 0);
    QCOMPARE(answerer.boxes_answered, errors_shown);
    QVERIFY(answerer.boxes_answered > 0);
    QVERIFY(answerer.dialogs_cancelled > 0);
    QVERIFY(redraws > 0);
    QVERIFY(form->CurrentFileName().empty());
    QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Still working: with the default texts, "manual draw" paints the default figure, and
    // "manual save" writes it.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (!form->isVisible()) {
      form->show();
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    TForm1& last = *form;
    const QList<QPair<QLineEdit*, const char*>> defaults = {
        {last.Edit1, "240"}, {last.Edit2, "0"},   {last.Edit3, "190"},  {last.Edit4, "50"},
        {last.Edit5, "100"}, {last.Edit6, "255"}, {last.Edit7, "0"},    {last.Edit8, "255"},
        {last.Edit9, "4"},   {last.Edit10, "0"},  {last.Edit11, "255"}, {last.Edit12, "32"},
    };
    for (const auto& [field, text] : defaults) field->setText(QString::fromLatin1(text));
    last.RadioGroup1->SetItemIndex(kPatternVertical);
    const int errors_before = errors_shown;
    QTest::mouseClick(last.Button1, Qt::LeftButton);
    QCOMPARE(errors_shown, errors_before);
    QVERIFY(*last.Image1->Picture() == *ExpectedPicture(TFigureParams{}));

    FileDialogUser user;
    user.Then(FileDialogUser::Type("final.bmp"));
    QTest::mouseClick(last.Button2, Qt::LeftButton);
    QCOMPARE(user.Opened(), 1);
    QVERIFY(!user.TimedOut());
    QCOMPARE(FileContents(folder.filePath("final.bmp")),
             ExpectedBmp(*ExpectedPicture(TFigureParams{})));
    QCOMPARE(errors_shown, errors_before);
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::RobustnessTest)
#include "robustness_test.moc"
