// The error box as the user sees it.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "support/modal_box.h"
#include "window/error_box.h"

namespace gratings {

namespace {

// `count` characters: `word` repeated, cut to length.
QString Repeated(const QString& word, int count) {
  QString text;
  text.reserve(count + word.size());
  while (text.size() < count) text += word;
  text.truncate(count);
  return text;
}

// The conversion error's text for a field holding `field`.
QString ConversionText(const QString& field) {
  return QStringLiteral("'%1' は数値ではありません.").arg(field);
}

}  // namespace

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsCriticalApplicationModalBoxWithOneOk() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    bool seen = false;
    WhenErrorBoxShown([&](ErrorBox* box) {
      seen = true;
      QVERIFY(!box->Icon()->pixmap().isNull());
      QCOMPARE(box->windowTitle(), QStringLiteral("gratings"));
      QCOMPARE(box->Text(), QStringLiteral("'x' は数値ではありません."));
      QCOMPARE(box->findChildren<QPushButton*>(), QList<QPushButton*>{box->OkButton()});
      QCOMPARE(box->OkButton()->text(), QStringLiteral("OK"));
      QCOMPARE(box->windowModality(), Qt::ApplicationModal);
      QCOMPARE(box->parentWidget(), &owner);
    });
    ShowErrorBox(&owner, QStringLiteral("gratings"), QStringLiteral("'x' は数値ではありません."));
    QVERIFY(seen);
  }

  // Whatever the text holds and however long it is, the box shows exactly that text as plain
  // text, lies within the screen, and OK can be clicked and is pressed by Enter.
  void ShowsAnyTextExactlyAndFitsTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");  // the whole text fits the area, nothing to scroll
    QTest::newRow("short") << ConversionText("x") << true;
    QTest::newRow("HTML tags") << ConversionText("<b>12</b><br><i>x</i>") << true;
    QTest::newRow("entities") << ConversionText("&lt;5 &amp; &#65; &nbsp;") << true;
    QTest::newRow("image tag") << ConversionText("<img src=/usr/share/icons/hicolor/48x48/apps/x.png>")
                               << true;
    QTest::newRow("rich-text marker") << ConversionText("<qt><h1>big</h1></qt>") << true;
    QTest::newRow("line breaks") << ConversionText("1\n2\n3") << true;
    QTest::newRow("10,000 with spaces") << ConversionText(Repeated("word ", 10000)) << false;
    QTest::newRow("10,000 without spaces") << ConversionText(Repeated("7", 10000)) << false;
    QTest::newRow("1,000,000") << ConversionText(Repeated("1234567 ", 1000000)) << false;
  }
  void ShowsAnyTextExactlyAndFitsTheScreen() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    bool seen = false;
    bool closed_by_enter = false;
    WhenErrorBoxShown([&](ErrorBox* box) {
      seen = true;
      QCOMPARE(box->Text(), text);
      QCOMPARE(box->TextArea()->toPlainText(), text);
      QVERIFY(box->TextArea()->isReadOnly());

      const QRect screen = box->screen()->availableGeometry();
      QVERIFY2(screen.contains(box->frameGeometry()),
               qPrintable(QStringLiteral("box at %1,%2 %3x%4 on a %5x%6 screen")
                              .arg(box->frameGeometry().x())
                              .arg(box->frameGeometry().y())
                              .arg(box->frameGeometry().width())
                              .arg(box->frameGeometry().height())
                              .arg(screen.width())
                              .arg(screen.height())));
      QPushButton* ok = box->OkButton();
      QVERIFY(ok->isVisible());
      const QRect ok_on_screen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
      QVERIFY(screen.contains(ok_on_screen));
      QVERIFY(box->geometry().contains(ok_on_screen));
      QVERIFY(ok->isDefault());

      // The start and the end of the text are both in sight: in the area when it holds the
      // whole text, otherwise in the one-line view above it.
      QScrollBar* scroll = box->TextArea()->verticalScrollBar();
      if (whole) {
        QVERIFY(!box->Summary()->isVisible());
        QCOMPARE(scroll->maximum(), 0);
      } else {
        QVERIFY(box->Summary()->isVisible());
        QVERIFY(scroll->maximum() > 0);
        const QString summary = box->Summary()->text();
        const qsizetype gap = summary.indexOf(QChar(0x2026));
        QVERIFY(gap > 0);
        const QString start = summary.left(gap);
        const QString end = summary.mid(gap + 1);
        QVERIFY(!end.isEmpty());
        QVERIFY(text.startsWith(start));
        QVERIFY(text.endsWith(end));
        QVERIFY(box->Summary()->fontMetrics().horizontalAdvance(summary) <=
                box->Summary()->contentsRect().width());
      }

      // Enter presses OK, also when the text has the focus.
      box->TextArea()->setFocus();
      QTest::keyClick(box->TextArea(), Qt::Key_Return);
      closed_by_enter = !box->isVisible();
    });
    ShowErrorBox(&owner, QStringLiteral("gratings"), text);
    QVERIFY(seen);
    QVERIFY(closed_by_enter);
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::ErrorBoxTest)
#include "error_box_test.moc"
