// SaveDialog: what the save commands need from the file chooser that asks for a file name.
//
//   Execute()   shows the chooser modally (no window of the program takes input while it is
//               open) and returns true when the user accepted a name. It returns false when
//               the user cancelled or closed it, and when the chooser itself failed; in that
//               case it has changed nothing. It never throws.
//   FileName()  the full path of the last accepted name: the folder shown joined with the name
//               exactly as typed (or the path typed, when the user typed a full one), with no
//               extension added. Empty until the first accepted Execute(), never empty
//               after it. Each Execute() opens with its name box pre-filled with this path.
//
// The window provides the real chooser; tests provide scripted ones.
#ifndef GRATINGS_WINDOW_SAVE_DIALOG_H_
#define GRATINGS_WINDOW_SAVE_DIALOG_H_

#include <string>

namespace gratings {

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;

  virtual bool Execute() = 0;
  virtual const std::string& FileName() const = 0;

 protected:
  SaveDialog() = default;
  SaveDialog(const SaveDialog&) = default;
  SaveDialog& operator=(const SaveDialog&) = default;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_SAVE_DIALOG_H_
