#include "window/qt_save_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QObject>
#include <QSettings>
#include <QString>
#include <cfenv>

namespace gratings {
namespace {

QString FromNative(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// The nearest folder on the full path `folder` that exists: the folder itself, or the nearest
// one above it when it is gone (someone may remove a shared folder at any time). What lies
// below it on the path is put in front of `rest`. A folder that is not a full path, as the
// current directory is once it has been removed, gives the home folder.
QString NearestFolder(QString folder, QString* rest) {
  while (!QFileInfo(folder).isDir()) {
    const QFileInfo up(folder);
    if (up.path() == folder) break;  // the root, which always exists
    *rest = rest->isEmpty() ? up.fileName() : up.fileName() + '/' + *rest;
    folder = up.path();
  }
  return QDir::isAbsolutePath(folder) ? folder : QDir::homePath();
}

// Qt's file dialog, except that a name typed while it shows its top view, "Computer" (the
// list of drives, which is no folder), is not taken: Qt would put it in the root folder, which
// the user does not see. The dialog stays open until a folder is opened or a full path typed.
class SaveFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const auto* name_box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (InTopView() && name_box != nullptr && !QDir::isAbsolutePath(name_box->text())) {
      QApplication::beep();
      return;
    }
    QFileDialog::accept();
  }

 private:
  // The top view lists the drives under no folder: its list has no root item.
  bool InTopView() const {
    const auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    return list != nullptr && !list->rootIndex().isValid();
  }
};

// Opens `dialog` so that accepting its name box unchanged gives back `remembered`.
//
// Qt's own pre-fill (selectFile with the full path) shows the path's folder and cuts the
// folder's text from the front of the path. When that folder no longer exists, or the path
// holds "..", the folder shown is another one whose text may still begin the path: a
// remembered /x/work2/f, with /x/work2 gone and /x/work shown, would come back as
// /x/work/2/f. So the dialog opens in the nearest folder on the path that exists, and the
// name box holds the rest of the path, relative to it.
void PreFill(QFileDialog& dialog, const QString& remembered) {
  QString rest = QFileInfo(remembered).fileName();
  dialog.setDirectory(NearestFolder(QFileInfo(remembered).path(), &rest));
  dialog.selectFile(rest);
}

// Qt's file dialog stores the folders it visited, the last one and its view in the user's Qt
// settings (shared by every Qt program) when it closes, and takes them up again when it next
// opens. The program keeps nothing between runs and reads no settings, so Qt's settings of this
// process are pointed below /dev/null, where no folder can be made: reading finds nothing, and
// writing fails without a word. Nothing else in the program uses QSettings.
void KeepNoSettings() {
  const QString nowhere = QStringLiteral("/dev/null/settings");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, nowhere);
    }
  }
}

}  // namespace

QtSaveDialog::QtSaveDialog(QWidget* parent) : parent_(parent) {}

bool QtSaveDialog::Execute() {
  // Code inside the dialog's event loop may change rounding or exception masks; the figure's
  // arithmetic must find them as they were.
  std::fenv_t saved_environment;
  std::fegetenv(&saved_environment);

  KeepNoSettings();
  QString accepted;
  {
    SaveFileDialog dialog(parent_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    // Every file of the folder is listed: hidden ones, named pipes, devices and links too,
    // since the user may save onto any of them.
    dialog.setFilter(dialog.filter() | QDir::Hidden | QDir::System);
    if (file_name_.empty()) {
      QString unused;
      dialog.setDirectory(NearestFolder(
          initial_dir_.empty() ? QDir::currentPath() : FromNative(initial_dir_), &unused));
    } else {
      PreFill(dialog, FromNative(file_name_));
    }
    // The one path the dialog accepted; selectedFiles() would parse the name box again.
    QObject::connect(&dialog, &QFileDialog::fileSelected,
                     [&accepted](const QString& file) { accepted = file; });
    if (dialog.exec() != QDialog::Accepted) accepted.clear();
  }

  std::fesetenv(&saved_environment);
  // FileName() is always a full path; the dialog gives nothing else.
  if (accepted.isEmpty() || !QDir::isAbsolutePath(accepted)) return false;
  file_name_ = QFile::encodeName(accepted).toStdString();
  return true;
}

}  // namespace gratings
