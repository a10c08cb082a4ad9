/*
 * Saves a raster as a BMP file.
 */
#include "saving/picture_file.h"

#include "saving/atomic_file_writer.h"
#include "saving/bmp_encoder.h"

namespace gratings {

void SaveToFile(const Raster& raster, const std::string& file_name) {
  // Encoding finishes first: if it throws, the writer never runs.
  WriteFileAtomically(file_name, EncodeBmp(raster));
}

}  // namespace gratings
