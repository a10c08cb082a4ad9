#include "saving/png_encoder.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace gratings {

namespace {

struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};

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

bool IsValidKeyword(const std::string& keyword) {
  if (keyword.empty() || keyword.size() > 79) return false;
  if (keyword.front() == ' ' || keyword.back() == ' ') return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const auto c = static_cast<unsigned char>(keyword[i]);
    if (!((c >= 32 && c <= 126) || c >= 161)) return false;
    if (c == ' ' && keyword[i + 1] == ' ') return false;
  }
  return true;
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

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::span<const PngText> texts) {
  std::vector<spng_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!IsValidKeyword(texts[i].keyword) || texts[i].text.empty() ||
        texts[i].text.find('\0') != std::string::npos) {
      throw std::invalid_argument("not a valid PNG text chunk: " + texts[i].keyword);
    }
    std::memcpy(chunks[i].keyword, texts[i].keyword.c_str(), texts[i].keyword.size() + 1);
    chunks[i].type = SPNG_TEXT;
    chunks[i].length = texts[i].text.size();
    chunks[i].text = const_cast<char*>(texts[i].text.data());
  }

  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw std::bad_alloc();
  Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), "PNG output");
  // No row filters: the figures are periodic gratings that deflate finds again row after row,
  // so unfiltered rows compress about as small as adaptively filtered ones (3-16 KB), and
  // encoding is some 30 times faster than trying every filter on every row.
  Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE), "PNG output");
  spng_ihdr ihdr{};
  ihdr.width = Raster::kWidth;
  ihdr.height = Raster::kHeight;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  Check(spng_set_ihdr(ctx.get(), &ihdr), "PNG header");
  if (!chunks.empty()) {
    Check(spng_set_text(ctx.get(), chunks.data(), static_cast<std::uint32_t>(chunks.size())),
          "PNG text");
  }

  // The raster holds blue-green-red pixels; PNG rows are red-green-blue. Rows are encoded one
  // at a time, so no second copy of the picture is made.
  Check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
        "PNG encoding");
  std::uint8_t row[Raster::kRowBytes];
  for (int y = 0; y < Raster::kHeight; ++y) {
    const std::uint8_t* bgr = raster.Row(y);
    for (int i = 0; i < Raster::kRowBytes; i += 3) {
      row[i] = bgr[i + 2];
      row[i + 1] = bgr[i + 1];
      row[i + 2] = bgr[i];
    }
    const int status = spng_encode_row(ctx.get(), row, sizeof row);
    // The last row reports the end of the image.
    if (status != 0 && !(status == SPNG_EOI && y == Raster::kHeight - 1)) {
      Check(status, "PNG encoding");
    }
  }

  std::size_t size = 0;
  int error = 0;
  std::unique_ptr<void, MallocFree> buffer(spng_get_png_buffer(ctx.get(), &size, &error));
  Check(error, "PNG output");
  if (!buffer) throw PngError("PNG output: no data");
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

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
