// The application title, the error box's caption, from the program file's path.
#include <QTest>

#include "window/application_title.h"

namespace gratings {

// Table-driven: each row of Title_data runs Title once, comparing the title derived from a path
// with the expected one.
class ApplicationTitleTest : public QObject {
  Q_OBJECT

 private slots:
  void Title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower-case name") << "/usr/bin/gratings" << "gratings";
    QTest::newRow("first letter kept") << "/opt/tools/Gratings" << "Gratings";
    // A backslash separates folders too, even where the system's own separator is a slash.
    QTest::newRow("rest lowered, extension dropped") << "C:\\Apps\\GRATINGS.EXE" << "Gratings";
    QTest::newRow("mixed case") << "/a/Project1.exe" << "Project1";
    // The name my.app.v2 is cut at its first dot, not its last, which leaves "my".
    QTest::newRow("from the first dot on") << "/a/my.app.v2" << "my";
    QTest::newRow("dot in a folder name") << "/a.b/prog" << "prog";
    // Here the first dot is the first character, so nothing remains.
    QTest::newRow("name starting with a dot") << "/a/.hidden" << "";
    QTest::newRow("no folder") << "RENDER" << "Render";
    QTest::newRow("non-ASCII") << "/a/ÄÖÜ.bin" << "Äöü";
  }
  void Title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
  }
};

}  // namespace gratings

QTEST_APPLESS_MAIN(gratings::ApplicationTitleTest)
#include "application_title_test.moc"
