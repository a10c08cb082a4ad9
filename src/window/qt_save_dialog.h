// QtSaveDialog: the window's save dialog, Qt's own file dialog in save mode behind the save
// commands' SaveDialog interface.
//
// Every Execute() opens a fresh, modal, resizable file dialog, drawn by Qt itself so that it
// looks and behaves the same on every desktop and under tests. It carries no title of the
// program's own, offers no file types (every file of the folder is listed), adds no extension
// to a typed name, and never asks before an existing file is chosen. Until a name has been
// accepted it opens in InitialDir() (or, when that folder is gone, the nearest one above it that
// exists) with an empty name box. Afterwards it is pre-filled with
// FileName(), the full path accepted last: it opens in that path's folder (or, when the folder
// is gone, the nearest one above it that exists) with the rest of the path in the name box, so
// that accepting it unchanged gives the same file again.
//
// Accepting gives the shown folder joined with the name exactly as typed, or the path typed
// when it is a full one; FileName() becomes that path, always a full one. A name that is not a
// full path, typed while the dialog shows its top view ("Computer", which is no folder), is not
// accepted: the dialog stays open. Cancelling, closing the dialog, or a
// failure of the dialog changes nothing. The floating-point environment is the same after
// Execute() as before it, whatever code running inside the dialog did to it. Nothing about the
// dialog is kept between runs: it neither reads nor writes Qt's settings (its folder history, its
// view), which for that reason stay switched off for the whole process.
//
// Paths are in the file system's encoding (UTF-8 on Linux). Use on the GUI thread only; the
// parent, if given, must outlive this object.
#ifndef GRATINGS_WINDOW_QT_SAVE_DIALOG_H_
#define GRATINGS_WINDOW_QT_SAVE_DIALOG_H_

#include <string>
#include <utility>

#include "window/save_dialog.h"

class QWidget;

namespace gratings {

class QtSaveDialog final : public SaveDialog {
 public:
  // `parent` is the window the dialog is centred on and blocks; nullptr for none.
  explicit QtSaveDialog(QWidget* parent = nullptr);

  // The folder in which the dialog opens; empty (the default) means the current directory.
  void SetInitialDir(std::string folder) { initial_dir_ = std::move(folder); }
  const std::string& InitialDir() const { return initial_dir_; }

  bool Execute() override;
  const std::string& FileName() const override { return file_name_; }

 private:
  QWidget* parent_;
  std::string initial_dir_;
  std::string file_name_;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_QT_SAVE_DIALOG_H_
