#include "window/save_commands.h"

#include <utility>

namespace gratings {

SaveCommands::SaveCommands(SaveDialog& dialog, PictureWriter writer)
    : dialog_(dialog), writer_(std::move(writer)) {}

void SaveCommands::Save(const Raster& picture) {
  if (current_file_name_.empty()) {
    SaveAs(picture);
    return;
  }
  writer_(picture, current_file_name_);
}

void SaveCommands::SaveAs(const Raster& picture) {
  if (!dialog_.Execute()) return;
  // Remembered before writing, so that a failed write still leaves the name for the next Save.
  current_file_name_ = dialog_.FileName();
  Save(picture);
}

}  // namespace gratings
