// SaveToFile: writes the picture to a file as the 750,054-byte BMP of EncodeBmp, whatever the
// file name's extension.
//
// The file is written by WriteFile (file_writer.h says how a save keeps the old file, its
// owner, mode and links): when saving fails, a previous file of that name keeps its content
// and no temporary file remains. Throws EFCreateError
// naming `file_name` exactly as passed when the file cannot be written, and EWriteError when
// the content could not be stored completely.
#ifndef GRATINGS_WINDOW_PICTURE_FILE_H_
#define GRATINGS_WINDOW_PICTURE_FILE_H_

#include <string>

#include "figure/raster.h"

namespace gratings {

void SaveToFile(const Raster& raster, const std::string& file_name);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_PICTURE_FILE_H_
