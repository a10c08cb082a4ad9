// Reading PNG files (toolkit-free, with libspng).
//
// ReadPngTexts: the text chunks (tEXt, zTXt inflated, iTXt) of a PNG file, in file order,
// wherever they stand (before or after the image data), from the file's bytes or from an open
// stream; with `keyword`, only those of that keyword. Only what the texts need is read: each
// chunk's header, and the data of the text chunks asked for; the image data and every other
// chunk are passed over unread and never decoded, so time and memory stay bounded whatever the
// picture declares. A text (a chunk's data, or a compressed text inflated) may hold at most
// kPngTextLimit bytes. Throws PngError when the bytes are not a PNG file, or a text is larger,
// with Damaged() set when they start as one but are cut short or corrupt (a chunk header, or
// a text chunk read: its checksum, its keyword, its compressed data).
//
// DecodePng: the pixels of a 500 x 500 PNG file as a raster; PngError for any other file.
#ifndef GRATINGS_SAVING_PNG_READER_H_
#define GRATINGS_SAVING_PNG_READER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "figure/raster.h"
#include "saving/png_text.h"

namespace gratings {

inline constexpr std::size_t kPngTextLimit = std::size_t{16} << 20;  // 16 MiB

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png,
                                  std::string_view keyword = {});
// Reads from the stream's position.
std::vector<PngText> ReadPngTexts(std::FILE* png, std::string_view keyword = {});

std::unique_ptr<Raster> DecodePng(std::span<const std::uint8_t> png);

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_READER_H_
