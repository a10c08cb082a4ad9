#include "saving/png_encoder.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <cstring>
#include <memory>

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

namespace {

bool IsGrey(const Raster& raster) {
  const std::uint8_t* p = raster.Bytes();
  // Branch-free over each row, so the compiler can vectorise it; a row with colour ends it.
  for (int y = 0; y < Raster::kHeight; ++y, p += Raster::kRowBytes) {
    unsigned differ = 0;
    for (int i = 0; i < Raster::kRowBytes; i += 3) {
      differ |= static_cast<unsigned>(p[i] ^ p[i + 1]) | static_cast<unsigned>(p[i] ^ p[i + 2]);
    }
    if (differ != 0) return false;
  }
  return true;
}

}  // namespace

FilteredImage FilterForPng(const Raster& raster) {
  FilteredImage image;
  image.grey = IsGrey(raster);
  const std::size_t row_size = image.grey ? Raster::kWidth : Raster::kRowBytes;
  image.bytes.resize(Raster::kHeight * (1 + row_size));
  std::uint8_t* out = image.bytes.data();
  // Each row as its difference from the row above ("up"), the first from a row of zeros: a
  // grating repeats its rows, so most of them become runs of zeros.
  std::uint8_t previous[Raster::kRowBytes] = {};
  std::uint8_t current[Raster::kRowBytes];
  for (int y = 0; y < Raster::kHeight; ++y) {
    const std::uint8_t* bgr = raster.Row(y);
    if (image.grey) {
      for (int x = 0; x < Raster::kWidth; ++x) current[x] = bgr[3 * x];
    } else {
      for (int i = 0; i < Raster::kRowBytes; i += 3) {
        current[i] = bgr[i + 2];
        current[i + 1] = bgr[i + 1];
        current[i + 2] = bgr[i];
      }
    }
    *out++ = 2;  // the "up" filter
    for (std::size_t i = 0; i < row_size; ++i) {
      out[i] = static_cast<std::uint8_t>(current[i] - previous[i]);
    }
    out += row_size;
    std::memcpy(previous, current, row_size);
  }
  return image;
}

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              std::span<const std::uint8_t> data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(
                 crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> DeflatePngData(const FilteredImage& image) {
  const std::span<const std::uint8_t> filtered = image.bytes;
  const int strategy = image.grey ? Z_RLE : Z_DEFAULT_STRATEGY;
  z_stream stream{};
  if (deflateInit2(&stream, kPngDeflateLevel, Z_DEFLATED, 15, 9, strategy) != Z_OK) {
    throw PngError("PNG encoding: the compressor cannot start");
  }
  std::vector<std::uint8_t> packed(deflateBound(&stream, filtered.size()));
  stream.next_in = const_cast<Bytef*>(filtered.data());
  stream.avail_in = static_cast<uInt>(filtered.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw PngError("PNG encoding: the compressor failed");
  return packed;
}

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::span<const PngText> texts) {
  for (const PngText& text : texts) {
    if (!IsValidKeyword(text.keyword) || text.text.empty() ||
        text.text.find('\0') != std::string::npos) {
      throw std::invalid_argument("not a valid PNG text chunk: " + text.keyword);
    }
  }
  const FilteredImage image = FilterForPng(raster);
  const std::vector<std::uint8_t> packed = DeflatePngData(image);

  std::vector<std::uint8_t> png;
  std::size_t text_size = 0;
  for (const PngText& text : texts) text_size += 12 + text.keyword.size() + 1 + text.text.size();
  png.reserve(8 + 25 + text_size + 12 + packed.size() + 12);
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), std::begin(kSignature), std::end(kSignature));

  std::vector<std::uint8_t> header;
  Put32(header, Raster::kWidth);
  Put32(header, Raster::kHeight);
  // 8 bits a sample; grey (0) or true colour (2); deflate; adaptive filters; no interlace.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(image.grey ? 0 : 2), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  // The texts before the image data, where a reader that stops early still finds them.
  for (const PngText& text : texts) {
    std::vector<std::uint8_t> data(text.keyword.begin(), text.keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.text.begin(), text.text.end());
    PutChunk(png, "tEXt", data);
  }
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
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
