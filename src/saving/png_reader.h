// Reading PNG files (toolkit-free, with libspng).
//
// ReadPngTexts: the text chunks (tEXt, zTXt inflated, iTXt) of a PNG file, in file order,
// wherever they stand (before or after the image data), from the file's bytes or from an open
// stream; with `keyword`, only those of that keyword.
//
// ReadPngText: the text of the one chunk of `keyword` (not empty), or nothing when no chunk
// holds it. Reading stops at a second chunk of `keyword`, which throws PngRepeatedText: the
// chunks after it, and its data, are not read, so a file of many such chunks costs no more
// than its first.
//
// Both walk the file's chunks from its signature to IEND, and check the checksum of every
// chunk on the way, IEND's, the image data's and every ancillary chunk's included. Every chunk
// passes through a 64 KiB buffer; only the text chunks asked for are kept and decoded, so the
// image data is never held nor decoded and a file costs the reading of its bytes up to IEND,
// whatever picture it declares. Bytes after IEND are not read.
//
// Bounds: the texts read from one file hold at most kPngTextLimit bytes in all, counting the
// data of each text chunk read as stored and each compressed text again as inflated; inflating
// stops at the bound. Compressed texts of other keywords are never inflated when `keyword` is
// given.
//
// Errors: PngError when the bytes are not a PNG file (no signature) or the texts read pass the
// bound, with Damaged() set when they start as a PNG file but are cut short or corrupt: a chunk
// header (its length, its type, a first chunk that is not IHDR), any chunk's checksum, a text
// chunk's keyword or fields, compressed data that does not inflate or goes on after the end of
// its stream.
//
// DecodePng: the pixels of a 500 x 500 PNG file as a raster; PngError for any other file.
#ifndef GRATINGS_SAVING_PNG_READER_H_
#define GRATINGS_SAVING_PNG_READER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figure/raster.h"
#include "saving/png_text.h"

namespace gratings {

// The program's own parameter text is under 1 KB; 1 MiB leaves room for any text of ours and
// keeps a hostile file's cost small.
inline constexpr std::size_t kPngTextLimit = std::size_t{1} << 20;  // 1 MiB per file

// Two chunks of the keyword that ReadPngText wants: they are given by their positions among
// the file's chunks, IHDR being chunk 1. Not damage: each chunk may be well formed.
class PngRepeatedText : public PngError {
 public:
  PngRepeatedText(const std::string& keyword, std::uint64_t first_chunk,
                  std::uint64_t second_chunk)
      : PngError("PNG: chunks " + std::to_string(first_chunk) + " and " +
                 std::to_string(second_chunk) + " both hold a " + keyword + " text"),
        first_chunk_(first_chunk),
        second_chunk_(second_chunk) {}
  std::uint64_t FirstChunk() const { return first_chunk_; }
  std::uint64_t SecondChunk() const { return second_chunk_; }

 private:
  std::uint64_t first_chunk_;
  std::uint64_t second_chunk_;
};

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png,
                                  std::string_view keyword = {});
// Reads from the stream's position.
std::vector<PngText> ReadPngTexts(std::FILE* png, std::string_view keyword = {});

std::optional<std::string> ReadPngText(std::span<const std::uint8_t> png,
                                       std::string_view keyword);
// Reads from the stream's position.
std::optional<std::string> ReadPngText(std::FILE* png, std::string_view keyword);

std::unique_ptr<Raster> DecodePng(std::span<const std::uint8_t> png);

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_READER_H_
