// Reading PNG files (toolkit-free, with libspng).
//
// ReadPngTexts: the text chunks (tEXt, zTXt inflated, iTXt) of a PNG file, in file order,
// wherever they stand (before or after the image data), from the file's bytes or from an open
// stream. Reads the image data row by row without keeping it, so the memory used does not grow
// with the picture. Throws PngError when the bytes are not a readable PNG, with Damaged() set
// when they start as one but are cut short or corrupt (a text chunk whose checksum does not
// match included).
//
// DecodePng: the pixels of a 500 x 500 PNG file as a raster; PngError for any other file.
#ifndef GRATINGS_SAVING_PNG_READER_H_
#define GRATINGS_SAVING_PNG_READER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "figure/raster.h"
#include "saving/png_text.h"

namespace gratings {

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png);
std::vector<PngText> ReadPngTexts(std::FILE* png);  // reads from the stream's position

std::unique_ptr<Raster> DecodePng(std::span<const std::uint8_t> png);

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_READER_H_
