// SaveCommands: the Save and Save As commands and the name they remember, CurrentFileName.
//
//   Save(picture)    when CurrentFileName is set, writes the picture to it at once, replacing
//                    any file of that name without asking; otherwise runs SaveAs(picture).
//   SaveAs(picture)  shows the dialog; when it is cancelled (or fails), stops with nothing
//                    written and nothing changed. When a name is accepted, sets
//                    CurrentFileName to the dialog's FileName() first, then runs Save(picture).
//
// The picture is written as it is at the moment of the call; nothing redraws it. Errors of the
// writer (EFCreateError naming the file, EWriteError) leave the command unhandled, for the
// window to show; the newly accepted name stays remembered, so the next Save tries the same
// file again without the dialog. Nothing of this state outlives the object, and nothing is
// read from or written to anywhere but the chosen file.
//
// The dialog must outlive the commands. Single-threaded, like the window that owns it.
#ifndef GRATINGS_WINDOW_SAVE_COMMANDS_H_
#define GRATINGS_WINDOW_SAVE_COMMANDS_H_

#include <functional>
#include <string>

#include "figure/raster.h"
#include "window/save_dialog.h"

namespace gratings {

// Writes a picture to the named file as the program's BMP file, or throws.
using PictureWriter = std::function<void(const Raster& picture, const std::string& file_name)>;

class SaveCommands {
 public:
  // `writer` writes each picture: the window's writes it with a PictureSave
  // (window/picture_file.h) and waits for it.
  SaveCommands(SaveDialog& dialog, PictureWriter writer);

  SaveCommands(const SaveCommands&) = delete;
  SaveCommands& operator=(const SaveCommands&) = delete;

  void Save(const Raster& picture);
  void SaveAs(const Raster& picture);

  // The full path Save writes to; empty until the first accepted SaveAs.
  const std::string& CurrentFileName() const { return current_file_name_; }

 private:
  SaveDialog& dialog_;
  PictureWriter writer_;
  std::string current_file_name_;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_SAVE_COMMANDS_H_
