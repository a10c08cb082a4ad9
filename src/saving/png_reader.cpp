#include "saving/png_reader.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace gratings {

namespace {

struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

// Bounds for decoding pixels: a chunk, and a picture side.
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

// The bytes of a PNG file, from memory or from a stream, read in order.
class ByteSource {
 public:
  explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit ByteSource(std::FILE* file) : file_(file) {}

  // Reads exactly `size` bytes into `out`; false at the end of the bytes (or a read error).
  bool Read(std::uint8_t* out, std::size_t size) {
    if (file_ == nullptr) {
      if (bytes_.size() - at_ < size) return false;
      std::memcpy(out, bytes_.data() + at_, size);
      at_ += size;
      return true;
    }
    return std::fread(out, 1, size, file_) == size;
  }

  // Passes over `size` bytes without keeping them; false at the end of the bytes.
  bool Skip(std::uint64_t size) {
    if (file_ == nullptr) {
      if (bytes_.size() - at_ < size) return false;
      at_ += size;
      return true;
    }
    std::uint8_t buffer[65536];
    while (size > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
      if (std::fread(buffer, 1, n, file_) != n) return false;
      size -= n;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::FILE* file_ = nullptr;
};

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

[[noreturn]] void Damaged(const std::string& what) { throw PngError("PNG: " + what, true); }

// `packed` inflated (zlib format), refused beyond kPngTextLimit bytes.
std::string Inflate(std::string_view packed) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
  std::string text;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  char buffer[65536];
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    text.append(buffer, sizeof buffer - zs.avail_out);
    if (text.size() > kPngTextLimit) {
      inflateEnd(&zs);
      throw PngError("PNG text: a compressed text inflates to more than " +
                     std::to_string(kPngTextLimit >> 20) + " MiB");
    }
  }
  inflateEnd(&zs);
  if (status != Z_STREAM_END) Damaged("a compressed text chunk is damaged");
  return text;
}

// The text of a tEXt, zTXt or iTXt chunk's data; `keyword` its keyword.
std::string TextOf(const char type[4], std::string_view data, std::string_view keyword) {
  std::string_view rest = data.substr(keyword.size() + 1);
  if (std::memcmp(type, "tEXt", 4) == 0) return std::string(rest);
  if (std::memcmp(type, "zTXt", 4) == 0) {
    if (rest.empty() || rest[0] != 0) Damaged("a zTXt chunk with an unknown compression");
    return Inflate(rest.substr(1));
  }
  // iTXt: compression flag, method, language tag, translated keyword, text.
  if (rest.size() < 2) Damaged("an iTXt chunk is cut short");
  const bool compressed = rest[0] != 0;
  if (compressed && rest[1] != 0) Damaged("an iTXt chunk with an unknown compression");
  rest.remove_prefix(2);
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) Damaged("an iTXt chunk is cut short");
    rest.remove_prefix(end + 1);
  }
  return compressed ? Inflate(rest) : std::string(rest);
}

bool IsTextChunk(const char type[4]) {
  return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
         std::memcmp(type, "iTXt", 4) == 0;
}

// Walks the chunks of a PNG file up to IEND, reading only the text chunks (those of `keyword`
// when it is not empty) and passing over every other chunk's data unread.
std::vector<PngText> ReadTexts(ByteSource& source, std::string_view keyword) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t signature[8];
  if (!source.Read(signature, sizeof signature) ||
      std::memcmp(signature, kSignature, sizeof signature) != 0) {
    throw PngError("PNG: no PNG signature");
  }
  std::vector<PngText> texts;
  for (bool first = true;; first = false) {
    std::uint8_t header[8];
    if (!source.Read(header, sizeof header)) Damaged("the file is cut short");
    const std::uint32_t length = Be32(header);
    char type[4];
    std::memcpy(type, header + 4, 4);
    if (length > 0x7FFFFFFFu) Damaged("a chunk length is out of range");
    for (const char c : type) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) Damaged("a chunk type is invalid");
    }
    if (first && std::memcmp(type, "IHDR", 4) != 0) Damaged("the file does not start with IHDR");
    if (std::memcmp(type, "IEND", 4) == 0) return texts;
    if (!IsTextChunk(type)) {
      if (!source.Skip(std::uint64_t{length} + 4)) Damaged("the file is cut short");
      continue;
    }
    // A text chunk: its keyword first (1 to 79 bytes and a NUL).
    std::uint8_t start[80];
    const std::size_t start_size = std::min<std::size_t>(length, sizeof start);
    if (!source.Read(start, start_size)) Damaged("the file is cut short");
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, start_size));
    if (nul == nullptr || nul == start) Damaged("a text chunk has no valid keyword");
    const std::string chunk_keyword(reinterpret_cast<const char*>(start),
                                    static_cast<std::size_t>(nul - start));
    if (!keyword.empty() && chunk_keyword != keyword) {
      if (!source.Skip(std::uint64_t{length} - start_size + 4)) Damaged("the file is cut short");
      continue;
    }
    if (length > kPngTextLimit) {
      throw PngError("PNG text: the " + chunk_keyword + " text chunk holds more than " +
                     std::to_string(kPngTextLimit >> 20) + " MiB");
    }
    std::string data(reinterpret_cast<const char*>(start), start_size);
    data.resize(length);
    std::uint8_t crc[4];
    if (!source.Read(reinterpret_cast<std::uint8_t*>(data.data()) + start_size,
                     length - start_size) ||
        !source.Read(crc, sizeof crc)) {
      Damaged("the file is cut short");
    }
    // A text chunk whose checksum does not match is damage, not a chunk to leave out: a
    // damaged parameter text must not read as a file without one.
    uLong sum = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    sum = crc32(sum, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    if (sum != Be32(crc)) Damaged("a text chunk's checksum does not match");
    texts.push_back({chunk_keyword, TextOf(type, data, chunk_keyword)});
  }
}

}  // namespace

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png, std::string_view keyword) {
  ByteSource source(png);
  return ReadTexts(source, keyword);
}

std::vector<PngText> ReadPngTexts(std::FILE* png, std::string_view keyword) {
  ByteSource source(png);
  return ReadTexts(source, keyword);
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
