// RunHandler: a handler's error becomes the error box's text, and the rest of the handler is
// skipped; a handler that succeeds shows nothing; an exception that is not the program's own
// is not caught.
#include <QString>
#include <QStringList>
#include <QTest>

#include <stdexcept>

#include "runtime/errors.h"
#include "window/run_handler.h"

namespace gratings {

class RunHandlerTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheErrorBoxTextAndSkipsTheRest_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("conversion") << 0 << QStringLiteral("'12 ' は数値ではありません.");
    QTest::newRow("invalid operation") << 1 << QStringLiteral("不正な浮動小数点数演算命令.");
    QTest::newRow("division by zero") << 2 << QStringLiteral("0 による浮動小数点数除算.");
    // A file name's bytes that are not UTF-8 are shown escaped, the rest as text.
    QTest::newRow("file name not in UTF-8")
        << 3 << QStringLiteral("ファイル /tmp/d\\xFE/a\\xFF\\xC3é.bmp を作成できません.");
  }
  void ShowsTheErrorBoxTextAndSkipsTheRest() {
    QFETCH(int, error);
    QFETCH(QString, text);
    int before = 0, after = 0;
    QStringList shown;
    RunHandler(
        [&] {
          ++before;
          if (error == 0) {
            throw EConvertError("12 ");
          } else if (error == 1) {
            throw EInvalidOp();
          } else if (error == 2) {
            throw EZeroDivide();
          } else if (error == 3) {
            throw EFCreateError("/tmp/d\xfe/a\xff\xc3\xc3\xa9.bmp");
          }
          ++after;
        },
        [&](const QString& box_text) { shown << box_text; });
    QCOMPARE(before, 1);
    QCOMPARE(after, 0);
    QCOMPARE(shown, QStringList{text});
  }

  void ShowsNothingWhenTheHandlerSucceeds() {
    int runs = 0;
    QStringList shown;
    RunHandler([&] { ++runs; }, [&](const QString& box_text) { shown << box_text; });
    QCOMPARE(runs, 1);
    QVERIFY(shown.isEmpty());
  }

  void LetsForeignExceptionsThrough() {
    QStringList shown;
    QVERIFY_THROWS_EXCEPTION(
        std::logic_error,
        RunHandler([] { throw std::logic_error("bug"); },
                   [&](const QString& box_text) { shown << box_text; }));
    QVERIFY(shown.isEmpty());
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::RunHandlerTest)
#include "run_handler_test.moc"
