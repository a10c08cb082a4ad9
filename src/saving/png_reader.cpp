#include "saving/png_reader.h"

#include <spng.h>

#include <new>
#include <string>

namespace gratings {

namespace {

struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

// Generous bounds for reading: a text chunk as long as any parameter text a user may type, a
// row buffer that stays small for any sensible picture.
constexpr std::size_t kChunkSizeLimit = std::size_t{1} << 28;
constexpr std::uint32_t kImageSideLimit = 1u << 16;

void Check(int status, const char* step) {
  if (status != 0) {
    // Past the signature, a fault is damage to a PNG file rather than a file of another kind.
    const bool damaged = status != SPNG_ESIGNATURE && status != SPNG_EMEM &&
                         status != SPNG_EINVAL && status != SPNG_EOVERFLOW;
    throw PngError(std::string(step) + ": " + spng_strerror(status), damaged);
  }
}

// A decoding context with the reading bounds set; the caller gives it its input.
Ctx NewDecoder() {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) throw std::bad_alloc();
  Check(spng_set_chunk_limits(ctx.get(), kChunkSizeLimit, kChunkSizeLimit * 2), "PNG limits");
  Check(spng_set_image_limits(ctx.get(), kImageSideLimit, kImageSideLimit), "PNG limits");
  // A text chunk whose checksum does not match is an error, not a chunk silently left out: a
  // damaged parameter text must not read as a file without one.
  Check(spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR), "PNG limits");
  return ctx;
}

Ctx OpenForReading(std::span<const std::uint8_t> png) {
  Ctx ctx = NewDecoder();
  Check(spng_set_png_buffer(ctx.get(), png.data(), png.size()), "PNG input");
  return ctx;
}

void AppendTexts(spng_ctx* ctx, std::vector<PngText>& out, std::size_t& seen) {
  std::uint32_t count = 0;
  const int status = spng_get_text(ctx, nullptr, &count);
  if (status == SPNG_ECHUNKAVAIL) return;
  Check(status, "PNG text");
  std::vector<spng_text> texts(count);
  Check(spng_get_text(ctx, texts.data(), &count), "PNG text");
  // The list grows as chunks after the image data are read; keep only the new ones. tEXt,
  // zTXt (which other programs may turn a tEXt into when they save the file again) and iTXt
  // all count; compressed texts come inflated.
  for (std::size_t i = seen; i < count; ++i) {
    if (texts[i].type != SPNG_TEXT && texts[i].type != SPNG_ZTXT && texts[i].type != SPNG_ITXT) {
      continue;
    }
    out.push_back({texts[i].keyword, std::string(texts[i].text, texts[i].length)});
  }
  seen = count;
}

std::vector<PngText> ReadTexts(spng_ctx* ctx) {
  std::vector<PngText> out;
  std::size_t seen = 0;
  Check(spng_decode_chunks(ctx), "PNG");
  AppendTexts(ctx, out, seen);

  // Chunks after the image data are reached by reading through it, one row at a time.
  std::size_t image_size = 0;
  Check(spng_decoded_image_size(ctx, SPNG_FMT_PNG, &image_size), "PNG");
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx, &ihdr), "PNG");
  std::vector<std::uint8_t> row(image_size / ihdr.height);
  Check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE), "PNG");
  int status = 0;
  do {
    status = spng_decode_row(ctx, row.data(), row.size());
  } while (status == 0);
  if (status != SPNG_EOI) Check(status, "PNG image data");
  Check(spng_decode_chunks(ctx), "PNG");
  AppendTexts(ctx, out, seen);
  return out;
}

}  // namespace

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png) {
  return ReadTexts(OpenForReading(png).get());
}

std::vector<PngText> ReadPngTexts(std::FILE* png) {
  Ctx ctx = NewDecoder();
  Check(spng_set_png_file(ctx.get(), png), "PNG input");
  return ReadTexts(ctx.get());
}

std::unique_ptr<Raster> DecodePng(std::span<const std::uint8_t> png) {
  Ctx ctx = OpenForReading(png);
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx.get(), &ihdr), "PNG");
  if (ihdr.width != Raster::kWidth || ihdr.height != Raster::kHeight) {
    throw PngError("PNG: not a 500 x 500 picture");
  }
  std::vector<std::uint8_t> rgb(Raster::kByteCount);
  Check(spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), "PNG");
  auto raster = std::make_unique<Raster>();
  for (std::size_t i = 0; i < Raster::kByteCount; i += 3) {
    raster->Bytes()[i] = rgb[i + 2];
    raster->Bytes()[i + 1] = rgb[i + 1];
    raster->Bytes()[i + 2] = rgb[i];
  }
  return raster;
}

}  // namespace gratings
