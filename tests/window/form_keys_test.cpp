// Form1's keyboard: Enter and the default button, Esc, the close button's letter, the default
// frame, and the arrow keys in the pattern group.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "support/file_dialog_user.h"
#include "support/form_probe.h"
#include "window/close_button.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

// Sends key events to a live form and judges them by what can be seen afterwards: pictures
// painted, clicks of Button2, dialogs opened, the focus, and whether the window is still there.
// Each test builds its own FormProbe, so a form closed by one row leaves nothing behind for the
// next, and shows it active first, because a widget gets the focus only in an active window. The
// largest test takes its cases from a data table and finds its widget by name. Paint counts are
// compared with one read just before the key, which leaves out drawing done while the form
// appears.
void Settle() { QTest::qWait(20); }

// The controls a key is tried on, by name; "item" is the selected pattern item.
QWidget* Control(TForm1& form, const QString& name) {
  // "item" is no object name: it is resolved at the call, so it follows the current selection.
  // Other names go through findChild, which gives null for an unknown one.
  if (name == QLatin1String("item")) return form.RadioGroup1->Item(form.RadioGroup1->ItemIndex());
  return form.findChild<QWidget*>(name);
}

}  // namespace

class FormKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void KeyOnAControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("redraws");
    QTest::addColumn<int>("save_clicks");  // clicks of "manual save"
    QTest::addColumn<bool>("closes");

    // QTest checks each streamed value's type against its column, so enum values are turned into
    // int to match the int columns.
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    // Enter on a field or a pattern item is the default button's click.
    QTest::newRow("Return in a used field") << "Edit7" << int(Qt::Key_Return) << none << 1 << 0 << false;
    QTest::newRow("Return in an unused field") << "Edit2" << int(Qt::Key_Return) << none << 1 << 0 << false;
    QTest::newRow("keypad Enter in a field") << "Edit12" << int(Qt::Key_Enter) << keypad << 1 << 0 << false;
    QTest::newRow("Return on a pattern item") << "item" << int(Qt::Key_Return) << none << 1 << 0 << false;
    // Enter on a push button clicks that button.
    QTest::newRow("Return on manual draw") << "Button1" << int(Qt::Key_Return) << none << 1 << 0 << false;
    QTest::newRow("Return on manual save") << "Button2" << int(Qt::Key_Return) << none << 0 << 1 << false;
    QTest::newRow("Return on the close button") << "BitBtn1" << int(Qt::Key_Return) << none << 0 << 0 << true;
    // Enter with Shift, Ctrl or Alt clicks nothing.
    for (const auto& [held, name] : {std::pair{int(Qt::ShiftModifier), "Shift"},
                                     std::pair{int(Qt::ControlModifier), "Ctrl"},
                                     std::pair{int(Qt::AltModifier), "Alt"}}) {
      // Five controls and the keypad row for each of three modifiers make 18 rows; the modifier's
      // name in the row name keeps them distinct.
      for (const char* control : {"Edit7", "item", "Button1", "Button2", "BitBtn1"}) {
        QTest::addRow("%s+Return on %s", name, control)
            << control << int(Qt::Key_Return) << held << 0 << 0 << false;
      }
      QTest::addRow("%s+keypad Enter in a field", name)
          << "Edit7" << int(Qt::Key_Enter) << (held | keypad) << 0 << 0 << false;
    }
    // Esc does nothing anywhere.
    for (const char* control : {"Edit7", "item", "Button1", "Button2", "BitBtn1"}) {
      QTest::addRow("Esc on %s", control) << control << int(Qt::Key_Escape) << none << 0 << 0 << false;
    }
    // C closes from a button or a pattern item however the capital is typed (Shift+C, or C
    // with Caps Lock, which is the same key event); Alt+C closes from anywhere.
    for (const char* control : {"Button1", "Button2", "BitBtn1", "item"}) {
      // The text fields are left out of this list because a plain C is input there.
      QTest::addRow("C on %s", control) << control << int(Qt::Key_C) << none << 0 << 0 << true;
      QTest::addRow("Shift+C on %s", control)
          << control << int(Qt::Key_C) << int(Qt::ShiftModifier) << 0 << 0 << true;
    }
    // Alt+C and Alt+Shift+C close from anywhere; with Ctrl too nothing happens.
    for (const char* control : {"Edit7", "Edit4", "item", "Button1", "Button2", "BitBtn1"}) {
      // Two text fields are in this list, since with Alt held the letter has to close the form
      // even from a field.
      QTest::addRow("Alt+C on %s", control)
          << control << int(Qt::Key_C) << int(Qt::AltModifier) << 0 << 0 << true;
      QTest::addRow("Alt+Shift+C on %s", control)
          << control << int(Qt::Key_C) << int(Qt::AltModifier | Qt::ShiftModifier) << 0 << 0 << true;
      QTest::addRow("Ctrl+Alt+C on %s", control)
          << control << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::AltModifier) << 0 << 0 << false;
      QTest::addRow("Ctrl+Alt+Shift+C on %s", control)
          << control << int(Qt::Key_C)
          << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << 0 << 0 << false;
    }
    // This row shows only that the form stays open and draws nothing; CInATextFieldIsTyped checks
    // the text itself.
    QTest::newRow("C in a field is typed") << "Edit7" << int(Qt::Key_C) << none << 0 << 0 << false;
    QTest::newRow("Ctrl+C on a button") << "Button1" << int(Qt::Key_C) << int(Qt::ControlModifier) << 0 << 0 << false;
  }
  void KeyOnAControl() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, redraws);
    QFETCH(int, save_clicks);
    QFETCH(bool, closes);

    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    QWidget* target = Control(form, control);
    QVERIFY(target != nullptr);
    target->setFocus();
    // keyClick delivers to the widget it is given, focused or not, so the focus is checked
    // separately: the form's handling may depend on it.
    QCOMPARE(QApplication::focusWidget(), target);
    QSignalSpy saves(form.Button2, &QPushButton::clicked);
    // It has to exist before the key is sent, so that it is there when the dialog opens.
    FileDialogUser user;  // cancels the save dialog that "manual save" opens
    const int before = probe.PaintCount();

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (closes) {
      // Alt+C presses the button visibly first, so its click comes a moment later.
      QTRY_VERIFY(!form.isVisible());
    } else {
      // That nothing happens cannot be polled for, so the event loop runs for a fixed time and the
      // form is looked at once.
      QTest::qWait(150);  // longer than such a press
      QVERIFY(form.isVisible());
    }
    // The comparison is exact and comes after the wait: a key handled twice would give 2 where the
    // row says 1, and a late redraw would show up in a row that says 0.
    QCOMPARE(probe.PaintCount() - before, redraws);
    QCOMPARE(int(saves.count()), save_clicks);
    // One dialog per click, and none in the rows without a click.
    QCOMPARE(user.Opened(), save_clicks);
    QVERIFY(!user.TimedOut());
    QVERIFY(probe.error_texts.isEmpty());
  }

  void CInATextFieldIsTyped() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    form.Edit5->setFocus();
    form.Edit5->setText("10");
    // Puts the cursor behind "10" with nothing selected, so the letters are appended and give
    // "10cC"; with the text selected they would replace it.
    form.Edit5->end(false);
    QTest::keyClicks(form.Edit5, "cC");
    QTest::qWait(150);
    QCOMPARE(form.Edit5->text(), QStringLiteral("10cC"));
    QVERIFY(form.isVisible());
  }

  void EnterRedrawsWithTheTextJustTyped() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    form.Edit5->setFocus();
    // The first digit typed replaces the selection, leaving just 30. Typed behind the initial 100
    // it would make 10030.
    form.Edit5->selectAll();
    QTest::keyClicks(form.Edit5, "30");
    QTest::keyClick(form.Edit5, Qt::Key_Return);
    QCOMPARE(probe.painted.back().Radius, 30);
    QCOMPARE(QApplication::focusWidget(), form.Edit5);  // the focus stays in the field
  }

  void TheFocusedPushButtonCarriesTheDefaultFrame_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("framed");
    QTest::newRow("manual draw") << "Button1" << "Button1";
    QTest::newRow("a field") << "Edit9" << "Button1";
    QTest::newRow("a pattern item") << "item" << "Button1";
    QTest::newRow("manual save") << "Button2" << "Button2";
    QTest::newRow("the close button") << "BitBtn1" << "BitBtn1";
  }
  void TheFocusedPushButtonCarriesTheDefaultFrame() {
    QFETCH(QString, control);
    QFETCH(QString, framed);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    QVERIFY(form.Button1->isDefault());  // the first focus is on it
    Control(form, control)->setFocus();
    // The cast gives the list one element type. Checking all three buttons proves that the frame
    // is on the expected one and has left the others.
    for (QPushButton* button : {form.Button1, form.Button2,
                                static_cast<QPushButton*>(form.BitBtn1)}) {
      QCOMPARE(button->isDefault(), button->objectName() == framed);
    }
    // Back to a field: the default button has it again.
    form.Edit1->setFocus();
    QVERIFY(form.Button1->isDefault());
    QVERIFY(!form.Button2->isDefault());
    QVERIFY(!form.BitBtn1->isDefault());
  }

  // Down and Right add one to the index, Up and Left take one away, modulo the three items: from
  // 2, Down gives 3 % 3 = 0; from 0, Up gives 2.
  void ArrowKeysMoveAndSelectWrapping_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("Down from plaid") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("Right from vertical") << 1 << int(Qt::Key_Right) << 2;
    QTest::newRow("Down from horizontal wraps") << 2 << int(Qt::Key_Down) << 0;
    QTest::newRow("Right from horizontal wraps") << 2 << int(Qt::Key_Right) << 0;
    QTest::newRow("Up from vertical") << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("Left from horizontal") << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("Up from plaid wraps") << 0 << int(Qt::Key_Up) << 2;
    QTest::newRow("Left from plaid wraps") << 0 << int(Qt::Key_Left) << 2;
  }
  void ArrowKeysMoveAndSelectWrapping() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    TRadioGroup* group = form.RadioGroup1;
    // Selection and focus are set before the count is read, so any drawing they cause is left out
    // of it.
    group->SetItemIndex(from);
    group->Item(from)->setFocus();
    const int before = probe.PaintCount();

    QTest::keyClick(group->Item(from), Qt::Key(key));

    QCOMPARE(group->ItemIndex(), to);
    QVERIFY(group->Item(to)->isChecked());
    QCOMPARE(QApplication::focusWidget(), group->Item(to));
    // A move unchecks one radio button and checks another, yet it must draw once, not once for
    // each change.
    QCOMPARE(probe.PaintCount(), before + 1);
    QCOMPARE(probe.painted.back().Pattern, to);
  }

  void OnlyTheSelectedItemIsATabStop() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    TRadioGroup* group = form.RadioGroup1;
    // Selects an item other than the initial one (index 1), so the Tab below has to follow the
    // selection and not a fixed item.
    QTest::mouseClick(group->Item(2), Qt::LeftButton);
    form.Edit5->setFocus();
    QTest::keyClick(form.Edit5, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), group->Item(2));
    QTest::keyClick(group->Item(2), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Edit7);
    // Shift is passed along because a keyboard reports Backtab with Shift held. Coming from
    // behind, the group is again entered at the selected item.
    QTest::keyClick(form.Edit7, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), group->Item(2));
  }
};

}  // namespace gratings

// Supplies a main with the QApplication that widgets need. A slot with a _data companion runs once
// for each row.
QTEST_MAIN(gratings::FormKeysTest)
#include "form_keys_test.moc"
