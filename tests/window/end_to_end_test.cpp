// The window program end to end, in a real X server that the test starts for itself (Xvfb on a
// display it picks free, 24 bits per pixel so that every grey shows exactly):
//   - start `gratings`, capture its picture area from the screen and compare it, pixel for
//     pixel, with the file `gratings-render` writes for the defaults; raise an error box from
//     the keyboard and find it by its caption; then close the program with Alt+C and check that
//     it has ended;
//   - save with "manual save", typing a path into the save dialog, and compare the file byte for
//     byte with the renderer's file for the defaults; choose the plaid pattern, save with the
//     menu's Save, and compare the same file with the renderer's plaid file; the program keeps
//     no settings;
//   - without a display, the window program says so in one line, naming the display it tried,
//     and ends with status 1.
//
// Keys, clicks and window look-ups go through xdotool. A capture of the whole window is left in
// the build tree as window-screenshot.png.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/qt_files.h"
#include "support/x_server.h"

namespace gratings {

namespace {

constexpr int kSide = 500;
constexpr qint64 kBmpSize = 750054;

// Runs a command to its end; its standard output, or nothing when it failed or timed out.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments,
                              int timeout_ms = 20000) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

std::optional<QByteArray> Xdotool(const QStringList& arguments) {
  return Run(QStringLiteral("xdotool"), arguments);
}

// The one visible window whose title is exactly `title`, or an empty string.
QString FindWindow(const QString& title) {
  const auto found =
      Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
  return found ? QString::fromLatin1(*found).trimmed() : QString();
}

// The ids of the visible windows, in the order the server lists them.
QStringList VisibleWindows() {
  const auto found = Xdotool({"search", "--onlyvisible", "--name", ""});
  return found ? QString::fromLatin1(*found).split('\n', Qt::SkipEmptyParts) : QStringList();
}

// Waits until the file at `path` holds `expected`; false when it does not within ten seconds.
bool WaitForContents(const QString& path, const QByteArray& expected) {
  QElapsedTimer clock;
  clock.start();
  while (FileContents(path) != expected) {
    if (clock.elapsed() > 10000) return false;
    QTest::qWait(50);
  }
  return true;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry WindowGeometry(const QString& window) {
  Geometry g;
  const QByteArray shell = Xdotool({"getwindowgeometry", "--shell", window}).value_or("");
  for (const QByteArray& line : shell.split('\n')) {
    const QList<QByteArray> pair = line.split('=');
    if (pair.size() != 2) continue;
    if (pair[0] == "X") g.x = pair[1].toInt();
    if (pair[0] == "Y") g.y = pair[1].toInt();
    if (pair[0] == "WIDTH") g.width = pair[1].toInt();
    if (pair[0] == "HEIGHT") g.height = pair[1].toInt();
  }
  return g;
}

QImage Grab(int x, int y, int width, int height) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, x, y, width, height)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The BMP file's pixel at (x, y): rows bottom-up, blue-green-red.
QRgb BmpPixel(const QByteArray& bmp, int x, int y) {
  const qsizetype at = 54 + qsizetype(kSide - 1 - y) * kSide * 3 + qsizetype(x) * 3;
  return qRgb(quint8(bmp[at + 2]), quint8(bmp[at + 1]), quint8(bmp[at]));
}

int CountDifferences(const QImage& shown, const QByteArray& bmp, QString* first) {
  int differences = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (shown.pixel(x, y) == BmpPixel(bmp, x, y)) continue;
      if (differences++ == 0) {
        *first = QStringLiteral("(%1, %2): screen %3, file %4")
                     .arg(x)
                     .arg(y)
                     .arg(shown.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                     .arg(BmpPixel(bmp, x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
      }
    }
  }
  return differences;
}

}  // namespace

// The window program, started in `folder`; killed when the test leaves without closing it.
class RunningProgram {
 public:
  RunningProgram(const QString& folder, const QProcessEnvironment& environment) {
    process_.setWorkingDirectory(folder);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(GRATINGS_EXE, {});
  }
  ~RunningProgram() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "not on the X server");
    QVERIFY2(Run("xdotool", {"version"}).has_value(), "xdotool is missing");
  }

  void WindowShowsTheRenderersPictureAndClosesWithAltC() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // The renderer's file for the defaults.
    const QString bmp_path = folder.filePath("defaults.bmp");
    QVERIFY(Run(GRATINGS_RENDER_EXE, {"-o", bmp_path}).has_value());
    const QByteArray bmp = FileContents(bmp_path);
    QCOMPARE(bmp.size(), kBmpSize);

    // The window program.
    RunningProgram running(folder.path(), QProcessEnvironment::systemEnvironment());
    QProcess& program = running.process();
    QVERIFY(program.waitForStarted());

    const QString window = FindWindow("Form1");
    QVERIFY2(!window.isEmpty(), "the window Form1 did not appear");
    // With no window manager here, the window has no frame: it stands where it asked to,
    // (-1, 8), moved onto the screen, with the menu bar and the client area below it.
    const Geometry g = WindowGeometry(window);
    QCOMPARE(g.x, 0);
    QCOMPARE(g.y, 8);
    QCOMPARE(g.width, 787);
    QCOMPARE(g.height, 19 + 512);

    // The picture area: client (108, 0), below the 19-pixel menu bar. The window paints
    // asynchronously, so look until it matches or time runs out; the last capture is judged.
    const int picture_x = g.x + 108, picture_y = g.y + 19;
    QImage shown;
    QString first_difference;
    int differences = -1;
    QElapsedTimer clock;
    clock.start();
    do {
      QTest::qWait(100);
      shown = Grab(picture_x, picture_y, kSide, kSide);
      QCOMPARE(shown.size(), QSize(kSide, kSide));
      differences = CountDifferences(shown, bmp, &first_difference);
    } while (differences != 0 && clock.elapsed() < 15000);
    QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 pixels differ, first at %2")
                                              .arg(differences)
                                              .arg(first_difference)));
    // The whole window, for the record (x = -1 lies off the screen).
    Grab(0, g.y, g.x + g.width, g.height).save(GRATINGS_SCREENSHOT);

    // Tab twice from "manual draw" reaches the first field; a bad text and Enter show the error
    // box, captioned with the program's title.
    QVERIFY(Xdotool({"windowfocus", "--sync", window}).has_value());
    QVERIFY(Xdotool({"key", "--delay", "50", "Tab", "Tab", "x", "Return"}).has_value());
    const QString box = FindWindow("gratings");
    QVERIFY2(!box.isEmpty(), "the error box did not appear");
    QVERIFY(Xdotool({"windowfocus", "--sync", box}).has_value());
    QVERIFY(Xdotool({"key", "Return"}).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(
        !Xdotool({"search", "--onlyvisible", "--name", "^gratings$"}).has_value(), 10000);
    QCOMPARE(program.state(), QProcess::Running);

    // Alt+C closes the window, and with it the program.
    QVERIFY(Xdotool({"windowfocus", "--sync", window}).has_value());
    QVERIFY(Xdotool({"key", "alt+c"}).has_value());
    QVERIFY2(program.waitForFinished(10000), "the program did not end after Alt+C");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }

  // Without a display, none named or the one named not there: one line on standard error, and
  // status 1.
  // The line names the display tried, escaped like the renderer's error lines.
  void WithoutADisplaySaysSoInOneLine_data() {
    QTest::addColumn<QString>("display");  // empty: no DISPLAY at all
    QTest::addColumn<QByteArray>("line");
    const QByteArray tail = "; gratings-render writes the same picture without one\n";
    // A display number with no server behind it.
    int unused = 4000;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused))) ++unused;
    QTest::newRow("none") << QString() << "gratings: no display to open the window on" + tail;
    QTest::newRow("not there")
        << QStringLiteral(":%1").arg(unused)
        << "gratings: no display to open the window on (display \":" + QByteArray::number(unused) +
               "\" cannot be reached)" + tail;
    // Not even a display name: refused before any connection is tried.
    QTest::newRow("control characters in the name")
        << QStringLiteral(":1\x1b[31m\n")
        << "gratings: no display to open the window on (display \":1\\x1b[31m\\n\" cannot be "
           "reached)" + tail;
  }
  void WithoutADisplaySaysSoInOneLine() {
    QFETCH(QString, display);
    QFETCH(QByteArray, line);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess program;
    program.setWorkingDirectory(folder.path());
    program.setProcessEnvironment(environment);
    program.start(GRATINGS_EXE, {});
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(program.readAllStandardError(), line);
    QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }

  // With the display there, a platform plugin that cannot be used is told with Qt's reason.
  void AnUnusablePlatformGivesQtsReasonInOneLine() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QVERIFY(environment.contains("DISPLAY"));  // the test's own X server
    environment.insert("QT_QPA_PLATFORM", "no-such-platform");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(GRATINGS_EXE, {});
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QByteArray error = program.readAllStandardError();
    QVERIFY2(error.endsWith('\n') && error.count('\n') == 1, error.constData());
    QVERIFY2(error.startsWith("gratings: the window system could not be started: "),
             error.constData());
    QVERIFY2(error.contains("\"no-such-platform\""), error.constData());
    QVERIFY2(!error.contains("no display"), error.constData());
  }

  void SavesTheRenderersFilesThroughManualSaveAndTheMenu() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("work"));
    const QString work = folder.filePath("work");

    // The renderer's files for the defaults and for the plaid pattern.
    const QString defaults_path = folder.filePath("defaults.bmp");
    const QString plaid_path = folder.filePath("plaid.bmp");
    QVERIFY(Run(GRATINGS_RENDER_EXE, {"-o", defaults_path}).has_value());
    QVERIFY(Run(GRATINGS_RENDER_EXE, {"--pattern", "plaid", "-o", plaid_path}).has_value());
    const QByteArray defaults = FileContents(defaults_path);
    const QByteArray plaid = FileContents(plaid_path);
    QCOMPARE(defaults.size(), kBmpSize);
    QCOMPARE(plaid.size(), kBmpSize);
    QVERIFY(defaults != plaid);

    // The program's settings folder, which must stay empty: nothing about saving is kept.
    QVERIFY(QDir(folder.path()).mkdir("config"));
    const QString config = folder.filePath("config");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config);

    RunningProgram running(work, environment);
    QProcess& program = running.process();
    QVERIFY(program.waitForStarted());
    const QString window = FindWindow("Form1");
    QVERIFY2(!window.isEmpty(), "the window Form1 did not appear");

    // "manual save" stands at client (9, 84), 96 x 33, below the 19-pixel menu bar. The save
    // dialog carries Qt's own title for saving.
    QVERIFY(Xdotool({"mousemove", "--window", window, "57", "119", "click", "1"}).has_value());
    const QString dialog = FindWindow("Save As");
    QVERIFY2(!dialog.isEmpty(), "the save dialog did not appear");
    const QString target = work + "/figure.bmp";
    QVERIFY(Xdotool({"windowfocus", "--sync", dialog}).has_value());
    QVERIFY(Xdotool({"type", "--delay", "10", target}).has_value());
    QVERIFY(Xdotool({"key", "Return"}).has_value());
    QVERIFY2(WaitForContents(target, defaults), "the saved file is not the renderer's");
    QTRY_VERIFY_WITH_TIMEOUT(
        !Xdotool({"search", "--onlyvisible", "--name", "^Save As$"}).has_value(), 10000);

    // The plaid pattern: a click in the first field (client (688, 28), 41 x 28), Shift+Tab to
    // the selected pattern item, Up to the item above it.
    QVERIFY(Xdotool({"mousemove", "--window", window, "708", "61", "click", "1"}).has_value());
    QVERIFY(Xdotool({"key", "--delay", "50", "shift+Tab", "Up"}).has_value());

    // The menu's Save: "ファイル" at the left of the menu bar opens a menu in a window of its
    // own; its first item is "上書き保存".
    const QStringList before = VisibleWindows();
    QVERIFY(Xdotool({"mousemove", "--window", window, "20", "9", "click", "1"}).has_value());
    QString menu;
    QElapsedTimer clock;
    clock.start();
    while (menu.isEmpty() && clock.elapsed() < 10000) {
      QTest::qWait(50);
      for (const QString& id : VisibleWindows()) {
        if (!before.contains(id)) menu = id;
      }
    }
    QVERIFY2(!menu.isEmpty(), "the file menu did not open");
    const Geometry m = WindowGeometry(menu);
    QVERIFY(m.height > 0);
    QVERIFY(Xdotool({"mousemove", "--window", menu, QString::number(m.width / 2),
                     QString::number(m.height / 4), "click", "1"})
                .has_value());
    QVERIFY2(WaitForContents(target, plaid), "Save did not write the plaid picture");
    // Without asking: no dialog, and nothing else in the folder.
    QVERIFY(!Xdotool({"search", "--onlyvisible", "--name", "^Save As$"}).has_value());
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"figure.bmp"});
    QCOMPARE(program.state(), QProcess::Running);

    // Closed, the program leaves nothing behind but the picture file.
    QVERIFY(Xdotool({"windowfocus", "--sync", window}).has_value());
    QVERIFY(Xdotool({"key", "alt+c"}).has_value());
    QVERIFY2(program.waitForFinished(10000), "the program did not end after Alt+C");
    QVERIFY(QDir(config).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"figure.bmp"});
  }
};

}  // namespace gratings

int main(int argc, char* argv[]) {
  gratings::XServer server;
  if (server.Display().empty()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  gratings::EndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "end_to_end_test.moc"
