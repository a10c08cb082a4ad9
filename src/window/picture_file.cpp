#include "window/picture_file.h"

#include "saving/bmp_encoder.h"
#include "saving/file_writer.h"

namespace gratings {

void SaveToFile(const Raster& raster, const std::string& file_name) {
  WriteFile(file_name, EncodeBmp(raster));
}

}  // namespace gratings
