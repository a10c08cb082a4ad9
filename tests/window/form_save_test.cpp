// Form1's save handlers with the real save dialog: which of them open the dialog, where it
// opens, which picture they write, and how a file that cannot be written is reported.
// The commands' own rules are tested without a window in tests/saving.
#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/file_dialog_user.h"
#include "support/form_probe.h"
#include "support/qt_files.h"
#include "support/unread_pipe.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

QString CurrentFileName(const TForm1& form) {
  return QFile::decodeName(QByteArray::fromStdString(form.CurrentFileName()));
}

TFigureParams Plaid() {
  TFigureParams params;
  params.Pattern = kPatternPlaid;
  return params;
}

// Runs the save command `name` the way the user does: a click on "manual save", or the menu
// item's action.
void Trigger(TForm1& form, const QString& name) {
  if (name == QLatin1String("Button2")) {
    QTest::mouseClick(form.Button2, Qt::LeftButton);
  } else {
    form.findChild<QAction*>(name)->trigger();
  }
}

// A named pipe whose reader takes nothing until Let() is called, then reads until it has
// `expected` bytes or a minute has passed. The pipe is also held open for writing, so that the
// reader sees no end between two writers.
class HeldPipe {
 public:
  HeldPipe(const QString& path, std::size_t expected) : expected_(expected) {
    const QByteArray name = QFile::encodeName(path);
    if (mkfifo(name.constData(), 0600) != 0) return;
    reader_ = open(name.constData(), O_RDONLY | O_NONBLOCK);
    if (reader_ >= 0) keeper_ = open(name.constData(), O_WRONLY | O_NONBLOCK);
    if (keeper_ < 0) return;
    thread_ = std::thread([this] { Read(); });
  }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;
  ~HeldPipe() {
    Let();
    if (thread_.joinable()) thread_.join();
    if (keeper_ >= 0) close(keeper_);
    if (reader_ >= 0) close(reader_);
  }
  bool Open() const { return keeper_ >= 0; }
  void Let() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      let_ = true;
    }
    changed_.notify_all();
  }
  bool Done() const { return done_; }
  // What was read; call once Done().
  const QByteArray& Bytes() const { return bytes_; }

 private:
  void Read() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return let_; });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    char buffer[65536];
    while (static_cast<std::size_t>(bytes_.size()) < expected_ &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd waiting{reader_, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      const ssize_t got = read(reader_, buffer, sizeof buffer);
      if (got > 0) bytes_.append(buffer, got);
    }
    done_ = true;
  }

  std::size_t expected_;
  int reader_ = -1;
  int keeper_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool let_ = false;
  QByteArray bytes_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

class FormSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    start_dir_ = QDir::currentPath();
    // The window is made in this folder, so its save dialog starts here.
    QVERIFY(QDir::setCurrent(folder_.path()));
  }
  void cleanup() {
    QVERIFY(QDir::setCurrent(start_dir_));
    QFile::setPermissions(folder_.filePath("locked.bmp"),
                          QFile::ReadOwner | QFile::WriteOwner);
    folder_.remove();
    folder_ = QTemporaryDir();
  }

  void ManualSaveOpensTheDialogInTheStartUpFolderAndWritesThePicture() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    // A later change of the current directory does not move the dialog.
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    FileDialogUser user;
    user.Then(FileDialogUser::Type("figure"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);

    QCOMPARE(user.Opened(), 1);
    QVERIFY(!user.TimedOut());
    QCOMPARE(user.Openings().at(0).folder, QDir(folder_.path()).canonicalPath());
    QCOMPARE(user.Openings().at(0).name_box, QString());
    // The name as typed, without an extension, holding the picture of the defaults.
    const QString written = QDir(folder_.path()).canonicalPath() + "/figure";
    QCOMPARE(CurrentFileName(form), written);
    QCOMPARE(FileContents(written), ExpectedBmp(*ExpectedPicture(TFigureParams{})));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(probe.error_texts.isEmpty());
  }

  // Each handler runs its own command on the picture as it stands: Save writes at once to the
  // remembered name, Save As and "manual save" always ask, pre-filled with that name.
  void EachHandlerRunsItsCommandOnTheCurrentPicture_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("named");   // a name was accepted before
    QTest::addColumn<bool>("dialog");  // the handler opens the dialog
    QTest::newRow("Save, no name yet") << "save1" << false << true;
    QTest::newRow("Save As, no name yet") << "saveas1" << false << true;
    QTest::newRow("manual save, no name yet") << "Button2" << false << true;
    QTest::newRow("Save, named") << "save1" << true << false;
    QTest::newRow("Save As, named") << "saveas1" << true << true;
    QTest::newRow("manual save, named") << "Button2" << true << true;
  }
  void EachHandlerRunsItsCommandOnTheCurrentPicture() {
    QFETCH(QString, trigger);
    QFETCH(bool, named);
    QFETCH(bool, dialog);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    const QString first = QDir(folder_.path()).canonicalPath() + "/first.bmp";
    const QString second = QDir(folder_.path()).canonicalPath() + "/second.bmp";
    FileDialogUser user;
    if (named) {
      user.Then(FileDialogUser::Type("first.bmp"));
      form.saveas1->trigger();
      QCOMPARE(CurrentFileName(form), first);
    }
    // The picture changes after that first save; the command must write the new one.
    QTest::mouseClick(form.RadioGroup1->Item(kPatternPlaid), Qt::LeftButton);
    const int paints = probe.PaintCount();
    if (dialog) user.Then(FileDialogUser::Type("second.bmp"));

    Trigger(form, trigger);

    QVERIFY(!user.TimedOut());
    QCOMPARE(user.Opened(), int(named) + int(dialog));
    if (named && dialog) QCOMPARE(user.Openings().back().name_box, QStringLiteral("first.bmp"));
    const QString written = dialog ? second : first;
    QCOMPARE(CurrentFileName(form), written);
    QCOMPARE(FileContents(written), ExpectedBmp(*ExpectedPicture(Plaid())));
    if (named && dialog) QCOMPARE(FileContents(first), ExpectedBmp(*ExpectedPicture(TFigureParams{})));
    QCOMPARE(probe.PaintCount(), paints);  // saving does not redraw
    QVERIFY(probe.error_texts.isEmpty());
  }

  void UnwritableFileIsReportedAndTriedAgainWithoutTheDialog() {
    const QString locked = QDir(folder_.path()).canonicalPath() + "/locked.bmp";
    QVERIFY(WriteFileContents(locked, "previous"));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    const QString error = QStringLiteral("ファイル %1 を作成できません.").arg(locked);

    FileDialogUser user;
    user.Then(FileDialogUser::Type("locked.bmp"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(user.Opened(), 1);
    QCOMPARE(probe.error_texts, QStringList{error});
    QCOMPARE(FileContents(locked), QByteArray("previous"));
    QCOMPARE(CurrentFileName(form), locked);

    // The menu's Save As, accepting the name it is pre-filled with, fails alike.
    user.Then([](QFileDialog& dialog) {
      QTest::keyClick(FileDialogUser::NameBox(dialog), Qt::Key_Return);
    });
    form.saveas1->trigger();
    QCOMPARE(user.Opened(), 2);
    QCOMPARE(user.Openings().at(1).name_box, QStringLiteral("locked.bmp"));
    QCOMPARE(probe.error_texts, QStringList({error, error}));

    // Save goes straight to the same file, and fails the same way while it stays read-only.
    form.save1->trigger();
    QCOMPARE(user.Opened(), 2);
    QCOMPARE(probe.error_texts, QStringList({error, error, error}));
    QCOMPARE(FileContents(locked), QByteArray("previous"));

    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    form.save1->trigger();
    QCOMPARE(user.Opened(), 2);
    QCOMPARE(probe.error_texts.size(), 3);
    QCOMPARE(FileContents(locked), ExpectedBmp(*ExpectedPicture(TFigureParams{})));
    QVERIFY(!user.TimedOut());
  }

  // A save onto a named pipe whose reader never reads holds nothing but itself: while it
  // waits, a pattern click redraws the picture, and closing the window ends the save (nothing
  // left behind, no error box) and then closes the window, with the reader still there.
  void ASaveThatCannotProceedNeverHoldsTheWindow() {
    const UnreadPipe pipe(QFile::encodeName(folder_.filePath("fifo")).toStdString());
    QVERIFY(pipe.Open());

    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    FileDialogUser user;
    user.Then(FileDialogUser::Type("fifo"));
    // What the user does while the save waits runs from the window's own event loop.
    int step = 0;
    int painted_before = 0;
    QTimer user_meanwhile;
    QObject::connect(&user_meanwhile, &QTimer::timeout, [&] {
      if (!form.Saving()) return;
      if (step == 0) {
        painted_before = probe.PaintCount();
        QTest::mouseClick(form.RadioGroup1->Item(kPatternPlaid), Qt::LeftButton);
        step = 1;
      } else if (step == 1 && probe.PaintCount() > painted_before) {
        step = 2;
        form.close();
      }
    });
    user_meanwhile.start(20);
    QTest::mouseClick(form.Button2, Qt::LeftButton);  // back once the save has ended
    QCOMPARE(step, 2);
    QCOMPARE(probe.painted.back(), Plaid());
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(probe.error_texts.isEmpty());
    QCOMPARE(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot),
             QStringList{"fifo"});
  }

  // A save command given while a save is being written is run once that save has ended, on
  // the picture as it stood when the command was given; a Save As asks for its name only then.
  void ASaveGivenDuringASaveRunsAfterIt_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("manual save") << "Button2";
    QTest::newRow("Save As") << "saveas1";
    QTest::newRow("Save, to the same pipe") << "save1";
  }
  void ASaveGivenDuringASaveRunsAfterIt() {
    QFETCH(QString, trigger);
    const bool to_pipe = trigger == QLatin1String("save1");
    const QByteArray defaults = ExpectedBmp(*ExpectedPicture(TFigureParams{}));
    const QByteArray plaid = ExpectedBmp(*ExpectedPicture(Plaid()));
    HeldPipe pipe(folder_.filePath("fifo"), defaults.size() * (to_pipe ? 2 : 1));
    QVERIFY(pipe.Open());

    FormProbe probe;
    TForm1& form = *probe.form;
    form.SetSaveStallLimitForTest(std::chrono::minutes(2));
    QVERIFY(probe.ShowActive());
    FileDialogUser user;
    user.Then(FileDialogUser::Type("fifo"));
    bool saving_when_asked = true;
    if (!to_pipe) {
      user.Then([&](QFileDialog& dialog) {
        saving_when_asked = form.Saving();
        FileDialogUser::Type("second.bmp")(dialog);
      });
    }
    // While the first save waits for the reader: plaid is chosen, the command given, then
    // horizontal chosen, and only then is the reader let read.
    int step = 0;
    int painted_before = 0;
    bool queued_quietly = false;
    QTimer user_meanwhile;
    QObject::connect(&user_meanwhile, &QTimer::timeout, [&] {
      if (!form.Saving()) return;
      if (step == 0) {
        painted_before = probe.PaintCount();
        QTest::mouseClick(form.RadioGroup1->Item(kPatternPlaid), Qt::LeftButton);
        step = 1;
      } else if (step == 1 && probe.PaintCount() > painted_before) {
        Trigger(form, trigger);
        queued_quietly = form.Saving() && user.Opened() == 1 && probe.error_texts.isEmpty();
        painted_before = probe.PaintCount();
        QTest::mouseClick(form.RadioGroup1->Item(kPatternHorizontal), Qt::LeftButton);
        step = 2;
      } else if (step == 2 && probe.PaintCount() > painted_before) {
        pipe.Let();
        step = 3;
      }
    });
    user_meanwhile.start(20);
    QTest::mouseClick(form.Button2, Qt::LeftButton);  // back once the first save has ended
    QCOMPARE(step, 3);
    QVERIFY(queued_quietly);

    if (to_pipe) {
      QTRY_VERIFY_WITH_TIMEOUT(pipe.Done() && !form.Saving(), 90000);
      QCOMPARE(pipe.Bytes().size(), 2 * defaults.size());
      QVERIFY(pipe.Bytes().left(defaults.size()) == defaults);
      QVERIFY(pipe.Bytes().mid(defaults.size()) == plaid);
    } else {
      const QString second = folder_.filePath("second.bmp");
      QTRY_VERIFY_WITH_TIMEOUT(user.Opened() == 2 && !form.Saving() && QFile::exists(second),
                               90000);
      QVERIFY(!saving_when_asked);
      QTRY_VERIFY_WITH_TIMEOUT(pipe.Done(), 90000);
      QVERIFY(pipe.Bytes() == defaults);
      QVERIFY(FileContents(second) == plaid);
    }
    QVERIFY(!user.TimedOut());
    QVERIFY(probe.error_texts.isEmpty());
    QCOMPARE(probe.painted.back().Pattern, kPatternHorizontal);
  }

  // Closing the window during a save drops the commands queued behind it: none of them runs.
  void ClosingDuringASaveDropsTheQueuedOnes() {
    const UnreadPipe pipe(QFile::encodeName(folder_.filePath("fifo")).toStdString());
    QVERIFY(pipe.Open());
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    FileDialogUser user;
    user.Then(FileDialogUser::Type("fifo"));
    user.Then(FileDialogUser::Type("second.bmp"));
    bool closed = false;
    QTimer user_meanwhile;
    QObject::connect(&user_meanwhile, &QTimer::timeout, [&] {
      if (!form.Saving() || closed) return;
      QTest::mouseClick(form.Button2, Qt::LeftButton);
      form.save1->trigger();
      form.close();
      closed = true;
    });
    user_meanwhile.start(20);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(closed);
    QTRY_VERIFY(!form.isVisible());
    // Anything still posted has had its turn once the event loop has run dry a few times.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCOMPARE(user.Opened(), 1);
    QVERIFY(probe.error_texts.isEmpty());
    QCOMPARE(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot),
             QStringList{"fifo"});
  }

  // Left alone, such a save ends after the stall limit with the write error in the box.
  void ASaveThatCannotProceedEndsWithTheWriteError() {
    const UnreadPipe pipe(QFile::encodeName(folder_.filePath("fifo")).toStdString());
    QVERIFY(pipe.Open());

    FormProbe probe;
    TForm1& form = *probe.form;
    form.SetSaveStallLimitForTest(std::chrono::milliseconds(300));
    QVERIFY(probe.ShowActive());
    FileDialogUser user;
    user.Then(FileDialogUser::Type("fifo"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(!form.Saving());
    QCOMPARE(probe.error_texts, QStringList{QString::fromUtf8(EWriteError().Message()) + "."});
    QVERIFY(form.isVisible());
  }

  void PictureWhoseRedrawStoppedIsSavedAsPainted() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    form.Edit6->setText("7");
    form.Edit12->setText("0");  // surround period 0: stops right after the background
    form.Button1->click();
    QCOMPARE(probe.error_texts.size(), 1);

    FileDialogUser user;
    user.Then(FileDialogUser::Type("partial.bmp"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(user.Opened(), 1);
    QCOMPARE(probe.error_texts.size(), 1);
    auto background = std::make_unique<Raster>();
    std::fill(background->Bytes(), background->Bytes() + Raster::kByteCount, std::uint8_t{7});
    QCOMPARE(FileContents(folder_.filePath("partial.bmp")), ExpectedBmp(*background));
  }

 private:
  QTemporaryDir folder_;
  QString start_dir_;
};

}  // namespace gratings

QTEST_MAIN(gratings::FormSaveTest)
#include "form_save_test.moc"
