// The real save dialog, driven like a user would under the offscreen platform. Qt's settings
// for this test's user are kept in a fresh folder of its own (XDG_CONFIG_HOME), so that the test
// can see whether the dialog reads or writes any.

#include "window/qt_save_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

#include <cfenv>
#include <string>
#include <utility>

#include "support/file_dialog_user.h"

namespace gratings {
namespace {

// The dialog's name box, and typing a name there followed by Enter.
QLineEdit* NameBox(QFileDialog& dialog) { return FileDialogUser::NameBox(dialog); }
void TypeAndEnter(QFileDialog& dialog, const QString& name) {
  FileDialogUser::Type(name)(dialog);
}

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromNative(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

class QtSaveDialogTest : public QObject {
  Q_OBJECT

 public:
  explicit QtSaveDialogTest(QString config_folder) : config_folder_(std::move(config_folder)) {}

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    QVERIFY(QDir(folder_.path()).mkdir("other"));
  }
  void cleanup() { folder_.remove(); folder_ = QTemporaryDir(); }

  void AcceptsTheTypedNameInTheInitialFolder();
  void ReopensOnTheRememberedPath_data();
  void ReopensOnTheRememberedPath();
  void CancelChangesNothing_data();
  void CancelChangesNothing();
  void KeepsTheFloatingPointEnvironment();
  void KeepsNothingBetweenRuns();
  void GivesAFullPathWhenItsFolderIsGone_data();
  void GivesAFullPathWhenItsFolderIsGone();
  void TakesNoBareNameInTheComputerView();
  void ListsEveryFileOfTheFolder();

 private:
  QTemporaryDir folder_;
  QString config_folder_;
};

void QtSaveDialogTest::AcceptsTheTypedNameInTheInitialFolder() {
  // An existing file: choosing it must not ask whether to replace it.
  QFile existing(folder_.filePath("figure.jpg"));
  QVERIFY(existing.open(QIODevice::WriteOnly));
  existing.write("previous");
  existing.close();

  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.path()));
  QString name_box_at_open = "(not opened)";
  QString folder_at_open;
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      QVERIFY(dialog.isModal());
      QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
      QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
      QVERIFY(dialog.defaultSuffix().isEmpty());
      QVERIFY(dialog.isSizeGripEnabled());
      name_box_at_open = NameBox(dialog)->text();
      folder_at_open = dialog.directory().absolutePath();
      TypeAndEnter(dialog, "figure.jpg");
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(name_box_at_open, QString());
  QCOMPARE(folder_at_open, QDir(folder_.path()).absolutePath());
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.filePath("figure.jpg"));
  QVERIFY(existing.open(QIODevice::ReadOnly));
  QCOMPARE(existing.readAll(), QByteArray("previous"));

  // Opened again: pre-filled with that path, so Enter alone accepts it once more. A name
  // typed without an extension keeps none.
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      name_box_at_open = NameBox(dialog)->text();
      QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(name_box_at_open, QString("figure.jpg"));
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.filePath("figure.jpg"));
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) { TypeAndEnter(dialog, "other/plain"); });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.path() + "/other/plain");
  QVERIFY(!QFile::exists(folder_.filePath("other/plain")));
}

void QtSaveDialogTest::ReopensOnTheRememberedPath_data() {
  QTest::addColumn<QString>("initial");  // folder the dialog first opens in
  QTest::addColumn<QString>("typed");    // what the user types there; "@" is the test's folder
  QTest::addColumn<QString>("removed");  // folder removed before the dialog opens again
  QTest::newRow("its folder is gone, and another one's name begins it")
      << "work" << "@/work2/figure.bmp" << "work2";
  QTest::newRow("typed with ..") << "ab" << "../a/figure.bmp" << "";
}

// Accepting the pre-filled name box unchanged gives the same file again.
void QtSaveDialogTest::ReopensOnTheRememberedPath() {
  QFETCH(QString, initial);
  QFETCH(QString, typed);
  QFETCH(QString, removed);
  for (const char* name : {"work", "work2", "ab", "a"}) QVERIFY(QDir(folder_.path()).mkdir(name));
  typed.replace("@", folder_.path());

  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.filePath(initial)));
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) { TypeAndEnter(dialog, typed); });
    QVERIFY(save_dialog.Execute());
  }
  const QString remembered = FromNative(save_dialog.FileName());
  if (!removed.isEmpty()) QVERIFY(QDir(folder_.filePath(removed)).removeRecursively());
  {
    FileDialogUser user;
    user.Then([](QFileDialog& dialog) {
      QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(QDir::cleanPath(FromNative(save_dialog.FileName())), QDir::cleanPath(remembered));
}

void QtSaveDialogTest::CancelChangesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Escape") << "escape";
  QTest::newRow("Cancel button") << "button";
  QTest::newRow("window closed") << "close";
}

void QtSaveDialogTest::CancelChangesNothing() {
  QFETCH(QString, how);
  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.path()));
  {
    FileDialogUser user;
    user.Then([](QFileDialog& dialog) { TypeAndEnter(dialog, "kept.bmp"); });
    QVERIFY(save_dialog.Execute());
  }
  const QString kept = folder_.filePath("kept.bmp");
  QCOMPARE(FromNative(save_dialog.FileName()), kept);

  for (int attempt = 0; attempt < 2; ++attempt) {
    QString name_box_at_open;
    QString folder_at_open;
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      name_box_at_open = NameBox(dialog)->text();
      folder_at_open = dialog.directory().absolutePath();
      // The user wanders off to another folder and types another name, then gives up.
      dialog.setDirectory(folder_.filePath("other"));
      NameBox(dialog)->setText("changed.bmp");
      if (how == "escape") {
        QTest::keyClick(NameBox(dialog), Qt::Key_Escape);
      } else if (how == "button") {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
      } else {
        dialog.close();
      }
    });
    QVERIFY(!save_dialog.Execute());
    QCOMPARE(user.Opened(), 1);
    QVERIFY(!user.TimedOut());
    QCOMPARE(name_box_at_open, QString("kept.bmp"));
    QCOMPARE(folder_at_open, QDir(folder_.path()).absolutePath());
    QCOMPARE(FromNative(save_dialog.FileName()), kept);
  }
}

void QtSaveDialogTest::KeepsTheFloatingPointEnvironment() {
  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.path()));
  QCOMPARE(std::fesetround(FE_UPWARD), 0);
  FileDialogUser user;
  user.Then([](QFileDialog& dialog) {
    std::fesetround(FE_TOWARDZERO);  // as code inside the dialog might
    TypeAndEnter(dialog, "figure.bmp");
  });
  const bool accepted = save_dialog.Execute();
  const int rounding_after = std::fegetround();
  std::fesetround(FE_TONEAREST);
  QVERIFY(accepted);
  QCOMPARE(rounding_after, FE_UPWARD);
}

// Qt's file dialog, left to itself, stores the folders it visited and its view in the user's
// settings, shared by every Qt program, and takes them up again when the next one opens. This
// dialog must neither read such settings nor write any.
void QtSaveDialogTest::KeepsNothingBetweenRuns() {
  const QString visited = QUrl::fromLocalFile(folder_.filePath("other")).toString();
  QFile settings(config_folder_ + "/QtProject.conf");
  QVERIFY(settings.open(QIODevice::WriteOnly));
  const QByteArray settings_before =
      QStringLiteral("[FileDialog]\nhistory=%1\nlastVisited=%1\nviewMode=List\n")
          .arg(visited)
          .toUtf8();
  settings.write(settings_before);
  settings.close();

  for (int run = 0; run < 2; ++run) {
    QtSaveDialog save_dialog;
    save_dialog.SetInitialDir(Native(folder_.path()));
    QFileDialog::ViewMode view_at_open = QFileDialog::List;
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      view_at_open = dialog.viewMode();
      TypeAndEnter(dialog, "figure.bmp");
    });
    QVERIFY(save_dialog.Execute());
    QCOMPARE(user.Opened(), 1);
    QVERIFY(!user.TimedOut());
    QCOMPARE(view_at_open, QFileDialog::Detail);  // Qt's own default, not the settings' List
    QCOMPARE(QDir(config_folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"QtProject.conf"});
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settings_before);
    settings.close();
  }
}

void QtSaveDialogTest::GivesAFullPathWhenItsFolderIsGone_data() {
  QTest::addColumn<bool>("is_current");  // the folder is also the process's current directory
  QTest::newRow("the initial folder") << false;
  QTest::newRow("the initial folder, the current directory") << true;
}

// The folder the dialog opens in is removed, as a shared folder may be by someone else: the
// dialog opens in the nearest folder above it that exists, and the name typed goes there, as a
// full path, now and when the dialog opens again.
void QtSaveDialogTest::GivesAFullPathWhenItsFolderIsGone() {
  QFETCH(bool, is_current);
  const QString start = QDir::currentPath();
  const QString gone = folder_.filePath("work/start");
  QVERIFY(QDir().mkpath(gone));
  if (is_current) QVERIFY(QDir::setCurrent(gone));
  const auto restore = qScopeGuard([&] { QDir::setCurrent(start); });

  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(gone));
  QVERIFY(QDir(gone).removeRecursively());
  QString folder_at_open;
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      folder_at_open = dialog.directory().absolutePath();
      TypeAndEnter(dialog, "x.bmp");
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(folder_at_open, folder_.filePath("work"));
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.filePath("work/x.bmp"));

  // Its folder removed in turn, the remembered path stays a full one.
  QVERIFY(QDir(folder_.filePath("work")).removeRecursively());
  {
    FileDialogUser user;
    user.Then([](QFileDialog& dialog) {
      QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.filePath("work/x.bmp"));
}

// The top view, "Computer", shows no folder: a bare name typed there is refused and the
// dialog stays open; a full path is taken as typed.
// Hidden files, a named pipe and links (one leading nowhere) are listed with the plain file.
void QtSaveDialogTest::ListsEveryFileOfTheFolder() {
  const QDir folder(folder_.path());
  for (const char* name : {"plain.bmp", ".hidden.bmp"}) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QCOMPARE(mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0600), 0);
  QVERIFY(QFile::link(folder.filePath("plain.bmp"), folder.filePath("link.bmp")));
  QVERIFY(QFile::link(folder.filePath("missing.bmp"), folder.filePath("dangling.bmp")));
  const QStringList expected = {".hidden.bmp", "dangling.bmp", "link.bmp", "other", "pipe",
                                "plain.bmp"};

  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.path()));
  QStringList listed;
  FileDialogUser user;
  user.Then([&](QFileDialog& dialog) {
    auto* view = dialog.findChild<QAbstractItemView*>("listView");
    QVERIFY(view != nullptr);
    // The folder's entries arrive from a thread of the model's own.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          listed.clear();
          const QModelIndex root = view->rootIndex();
          for (int row = 0; row < view->model()->rowCount(root); ++row) {
            listed << view->model()->index(row, 0, root).data().toString();
          }
          listed.sort();
          return listed == expected;
        }(),
        10000);
    dialog.reject();
  });
  QVERIFY(!save_dialog.Execute());
  QVERIFY(!user.TimedOut());
  QCOMPARE(listed, expected);
}

void QtSaveDialogTest::TakesNoBareNameInTheComputerView() {
  QtSaveDialog save_dialog;
  save_dialog.SetInitialDir(Native(folder_.path()));
  bool refused = false;
  {
    FileDialogUser user;
    user.Then([&](QFileDialog& dialog) {
      dialog.setDirectory(QString());  // where the side bar's "Computer" goes
      auto* list = dialog.findChild<QAbstractItemView*>("listView");
      QVERIFY(list != nullptr);
      QVERIFY(!list->rootIndex().isValid());
      TypeAndEnter(dialog, "comp.bmp");
      refused = dialog.isVisible();
      TypeAndEnter(dialog, folder_.filePath("comp.bmp"));
    });
    QVERIFY(save_dialog.Execute());
    QVERIFY(!user.TimedOut());
  }
  QVERIFY(refused);
  QCOMPARE(FromNative(save_dialog.FileName()), folder_.filePath("comp.bmp"));
}

}  // namespace gratings

int main(int argc, char* argv[]) {
  QTemporaryDir config_folder;
  if (!config_folder.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_folder.path()));
  QApplication app(argc, argv);
  gratings::QtSaveDialogTest test(config_folder.path());
  return QTest::qExec(&test, argc, argv);
}

#include "qt_save_dialog_test.moc"
