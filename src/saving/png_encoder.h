// PNG files of the picture, and their text chunks (toolkit-free).
//
// EncodePng: the raster as a lossless, non-interlaced 8-bit PNG file holding exactly its pixels
// (grey when every pixel is a grey, red = green = blue, as every figure with levels 0 to 255
// is; true colour otherwise), with one tEXt chunk per entry of `texts`, written before the
// image data. Rows are stored as their difference from the row above and deflated with zlib
// at level 1 (see DeflatePngData): for gratings, whose rows repeat, the fastest of the
// filters, levels and strategies measured, and smaller than unfiltered rows. A keyword
// is 1 to 79 printable Latin-1 characters without leading, trailing or double spaces; a text
// is not empty and holds no NUL byte (both are checked, std::invalid_argument otherwise). tEXt text is Latin-1,
// so callers that keep arbitrary bytes escape them to ASCII first.
//
// ReadPngTexts: the text chunks (tEXt, zTXt inflated, iTXt) of a PNG file, in file order,
// wherever they stand (before or after the image data), from the file's bytes or from an open
// stream. Reads the image data row by row without keeping it, so the memory used does not grow
// with the picture. Throws PngError when the bytes are not a readable PNG, with Damaged() set
// when they start as one but are cut short or corrupt (a text chunk whose checksum does not
// match included).
#ifndef GRATINGS_SAVING_PNG_ENCODER_H_
#define GRATINGS_SAVING_PNG_ENCODER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure/raster.h"
#include "runtime/errors.h"

namespace gratings {

struct PngText {
  std::string keyword;
  std::string text;
  friend bool operator==(const PngText&, const PngText&) = default;
};

// A PNG that cannot be read or written. `damaged` tells a file that starts as a PNG file but
// is cut short or corrupt (a chunk's checksum, its length, its compressed data) from bytes
// that are not a PNG file at all.
class PngError : public Exception {
 public:
  explicit PngError(std::string message, bool damaged = false)
      : Exception(std::move(message)), damaged_(damaged) {}
  bool Damaged() const { return damaged_; }

 private:
  bool damaged_;
};

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::span<const PngText> texts = {});

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png);
std::vector<PngText> ReadPngTexts(std::FILE* png);  // reads from the stream's position

// End of public API. What follows lets tests check the pixels written and the benchmark time
// the encoder against the compression it cannot avoid.

// The image data before compression: each row as a filter byte and its samples, grey (one
// sample a pixel) when every pixel has red = green = blue, red-green-blue otherwise.
struct FilteredImage {
  bool grey = false;
  std::vector<std::uint8_t> bytes;
};
FilteredImage FilterForPng(const Raster& raster);
// zlib's deflate of the filtered image in one call (a compressor made, used and freed), with
// the settings EncodePng uses: level 1, with the run-length strategy for grey samples (their
// differences are long runs) and the default one for colour (where it finds the repeated
// triples that runs miss). EncodePng itself keeps a compressor per thread and resets it.
inline constexpr int kPngDeflateLevel = 1;
std::vector<std::uint8_t> DeflatePngData(const FilteredImage& image);

// The pixels of a 500 x 500 PNG file as a raster; PngError for any other file.
std::unique_ptr<Raster> DecodePng(std::span<const std::uint8_t> png);

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_ENCODER_H_
