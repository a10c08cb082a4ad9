// Writing the picture as a PNG file with text chunks (toolkit-free, with zlib).
//
// EncodePng: the raster as a lossless, non-interlaced 8-bit PNG file holding exactly its pixels
// (grey when every pixel is a grey, red = green = blue, as every figure with levels 0 to 255
// is; true colour otherwise), with one tEXt chunk per entry of `texts`, written before the
// image data. Rows are stored as their difference from the row above and deflated with zlib
// at level 1 (see DeflatePngData): for gratings, whose rows repeat, the fastest of the
// filters, levels and strategies measured, and smaller than unfiltered rows. A build with
// GRATINGS_PNG_WITHOUT_ZLIB defined (the WebAssembly build) deflates with RunDeflate
// (run_deflate.h) instead: the same chunks, pixels and texts, other compressed bytes. A keyword
// is 1 to 79 printable Latin-1 characters without leading, trailing or double spaces; a text
// is not empty and holds no NUL byte (both are checked, PngError otherwise). tEXt text is
// Latin-1, so callers that keep arbitrary bytes escape them to ASCII first. Reading is in
// png_reader.h.
#ifndef GRATINGS_SAVING_PNG_ENCODER_H_
#define GRATINGS_SAVING_PNG_ENCODER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "figure/raster.h"
#include "saving/png_text.h"

namespace gratings {

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::span<const PngText> texts = {});

// End of public API. Test-only declarations follow: they let tests check the pixels written
// and the benchmark time the encoder against the compression it cannot avoid, and nothing
// else uses them.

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
// Without zlib, RunDeflate's stream.
inline constexpr int kPngDeflateLevel = 1;
std::vector<std::uint8_t> DeflatePngData(const FilteredImage& image);

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_ENCODER_H_
