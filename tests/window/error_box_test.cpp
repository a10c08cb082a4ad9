// The error box as the user sees it.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QWidget>

#include <tuple>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"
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

// `text` without first strong and pop directional isolates (for texts that hold none of
// their own).
QString WithoutIsolates(QString text) {
  text.remove(QChar(0x2068));
  text.remove(QChar(0x2069));
  return text;
}

// The box text of an error, as the window makes it.
QString BoxText(const Exception& error) {
  return QString::fromStdString(ErrorBoxText(error.Message()));
}

// Where the character at `position` of the area's document is drawn: its paragraph, its line
// in it, and its left edge (the cursor's place before it).
std::tuple<int, int, qreal> DrawnAt(QPlainTextEdit& area, int position) {
  const QTextBlock block = area.document()->findBlock(position);
  const QTextLayout* layout = block.layout();
  const int in_block = position - block.position();
  const QTextLine line = layout->lineForTextPosition(in_block);
  return {block.blockNumber(), line.lineNumber(), line.cursorToX(in_block)};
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
      QCOMPARE(WithoutIsolates(box->TextArea()->toPlainText()), text);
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
        const QString summary = WithoutIsolates(box->Summary()->text());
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

  // Whatever directional characters the quoted text holds, the program's own words are drawn
  // in their order, left to right, and what is copied from the box is the text as given.
  void ProgramWordsReadInOrderAndCopyAsGiven_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("before");  // the program's words before the quoted text
    QTest::addColumn<int>("after");   // and after it
    const auto conversion = [](const QString& field) {
      return BoxText(EConvertError(field.toStdString()));
    };
    const auto file = [](const QString& name) {
      return BoxText(EFCreateError(name.toStdString(), 0));
    };
    const int convert_before = 1;
    const int convert_after = QStringLiteral("' は数値ではありません.").size();
    const int file_before = QStringLiteral("ファイル ").size();
    const int file_after = QStringLiteral(" を作成できません.").size();
    const QString fields[][2] = {
        {"right-to-left override", QStringView(u"\u202E12345").toString()},
        {"right-to-left embedding", QStringView(u"\u202Babc").toString()},
        {"right-to-left isolate left open", QStringView(u"\u2067abc").toString()},
        {"a pop isolate, then an override", QStringView(u"\u2069\u202Eabc").toString()},
        {"two pop isolates and an override", QStringView(u"a\u2069\u2069\u202Eb").toString()},
        {"an override over a line break", QStringView(u"\u202Ea\nb\u202Ec").toString()},
        {"an override over a paragraph separator", QStringView(u"\u202Ea\u2029b").toString()},
        {"Hebrew", QStringView(u"\u05E9\u05DC\u05D5\u05DD").toString()},
        {"Arabic and digits", QStringView(u"\u0627\u0644\u0639\u062F\u062F 12").toString()},
        {"a byte order mark and an override", QStringView(u"\uFEFF\u202E12").toString()},
    };
    for (const auto& [name, field] : fields) {
      QTest::addRow("field: %s", qPrintable(name))
          << conversion(field) << convert_before << convert_after;
      QTest::addRow("file: %s", qPrintable(name)) << file(field) << file_before << file_after;
    }
  }
  void ProgramWordsReadInOrderAndCopyAsGiven() {
    QFETCH(QString, text);
    QFETCH(int, before);
    QFETCH(int, after);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    bool seen = false;
    WhenErrorBoxShown([&](ErrorBox* box) {
      seen = true;
      QCOMPARE(box->Text(), text);
      QPlainTextEdit& area = *box->TextArea();
      const int shown = area.document()->characterCount() - 1;  // less the final separator
      // The program's words stand at both ends of what is shown.
      QList<int> words;
      for (int i = 0; i < before; ++i) words << i;
      for (int i = shown - after; i < shown; ++i) words << i;
      for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const auto here = DrawnAt(area, words[i]);
        const auto next = DrawnAt(area, words[i + 1]);
        QVERIFY2(here < next, qPrintable(QStringLiteral("word character %1 is drawn at %2, "
                                                        "the next one at %3")
                                             .arg(i)
                                             .arg(std::get<2>(here))
                                             .arg(std::get<2>(next))));
      }

      // Copied: all of it, and the quoted text with the words after it.
      area.selectAll();
      area.copy();
      QCOMPARE(QApplication::clipboard()->text(), text);
      QTextCursor cursor = area.textCursor();
      cursor.setPosition(before);
      cursor.setPosition(shown, QTextCursor::KeepAnchor);
      area.setTextCursor(cursor);
      area.copy();
      QCOMPARE(QApplication::clipboard()->text(), text.mid(before));
    });
    ShowErrorBox(&owner, QStringLiteral("gratings"), text);
    QVERIFY(seen);
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::ErrorBoxTest)
#include "error_box_test.moc"
