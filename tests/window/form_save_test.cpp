// Form1's save handlers with the real save dialog: which of them open the dialog, where it
// opens, which picture they write, and how a file that cannot be written is reported.
// The commands' own rules are tested without a window in tests/saving.
#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/file_dialog_user.h"
#include "support/form_probe.h"
#include "support/qt_files.h"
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

// A named pipe with a reader that never reads, held open while it lives.
class UnreadPipe {
 public:
  explicit UnreadPipe(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (mkfifo(name.constData(), 0600) == 0) {
      reader_ = open(name.constData(), O_RDONLY | O_NONBLOCK);
    }
  }
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;
  ~UnreadPipe() {
    if (reader_ >= 0) close(reader_);
  }
  bool Open() const { return reader_ >= 0; }

 private:
  int reader_ = -1;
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
    const UnreadPipe pipe(folder_.filePath("fifo"));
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

  // Left alone, such a save ends after the stall limit with the write error in the box.
  void ASaveThatCannotProceedEndsWithTheWriteError() {
    const UnreadPipe pipe(folder_.filePath("fifo"));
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
