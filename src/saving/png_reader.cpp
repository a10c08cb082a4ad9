#include "saving/png_reader.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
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

  // Passes over `size` bytes without keeping them, adding them to the checksum `crc`; false
  // at the end of the bytes. A stream passes through a buffer of 64 KiB.
  bool Pass(std::uint64_t size, uLong& crc) {
    if (file_ == nullptr) {
      if (bytes_.size() - at_ < size) return false;
      crc = Crc(crc, bytes_.data() + at_, static_cast<std::size_t>(size));
      at_ += static_cast<std::size_t>(size);
      return true;
    }
    std::uint8_t buffer[65536];
    while (size > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
      if (std::fread(buffer, 1, n, file_) != n) return false;
      crc = Crc(crc, buffer, n);
      size -= n;
    }
    return true;
  }

  // `crc` with `size` bytes at `data` added (zlib takes at most 4 GiB - 1 at a time).
  static uLong Crc(uLong crc, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const auto n = static_cast<uInt>(std::min<std::size_t>(size, std::size_t{1} << 30));
      crc = crc32(crc, data, n);
      data += n;
      size -= n;
    }
    return crc;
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

// The texts read from a file have passed kPngTextLimit at the text chunk of `keyword`.
[[noreturn]] void OverBound(const std::string& keyword) {
  throw PngError("PNG text: the texts read pass " + std::to_string(kPngTextLimit >> 20) +
                 " MiB at the " + keyword + " text chunk");
}

// What may still be read from a file's texts, in bytes; starts at kPngTextLimit.
class TextBudget {
 public:
  std::size_t Left() const { return left_; }
  // Takes `size` bytes for the text of `keyword`, or throws when fewer are left.
  void Take(std::uint64_t size, const std::string& keyword) {
    if (size > left_) OverBound(keyword);
    left_ -= static_cast<std::size_t>(size);
  }

 private:
  std::size_t left_ = kPngTextLimit;
};

// `packed` inflated (zlib format), taken from `budget`: inflating stops one byte past what is
// left. Compressed data that does not end its stream, or goes on after its end, is damage.
std::string Inflate(std::string_view packed, TextBudget& budget, const std::string& keyword) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
  std::string text;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());  // a text chunk read is within the budget
  int status = Z_OK;
  char buffer[65536];
  while (status == Z_OK) {
    const std::size_t room = std::min(sizeof buffer, budget.Left() - text.size() + 1);
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = static_cast<uInt>(room);
    status = inflate(&zs, Z_NO_FLUSH);
    text.append(buffer, room - zs.avail_out);
    if (text.size() > budget.Left()) {
      inflateEnd(&zs);
      OverBound(keyword);
    }
  }
  const bool ended = status == Z_STREAM_END;
  const bool trailing = zs.avail_in != 0;
  inflateEnd(&zs);
  if (!ended) Damaged("a compressed text chunk is damaged");
  if (trailing) Damaged("a compressed text chunk has data after the end of its text");
  budget.Take(text.size(), keyword);
  return text;
}

// The text of a tEXt, zTXt or iTXt chunk's data; `keyword` its keyword.
std::string TextOf(const char type[4], std::string_view data, const std::string& keyword,
                   TextBudget& budget) {
  std::string_view rest = data.substr(keyword.size() + 1);
  if (std::memcmp(type, "tEXt", 4) == 0) return std::string(rest);
  if (std::memcmp(type, "zTXt", 4) == 0) {
    if (rest.empty() || rest[0] != 0) Damaged("a zTXt chunk with an unknown compression");
    return Inflate(rest.substr(1), budget, keyword);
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
  return compressed ? Inflate(rest, budget, keyword) : std::string(rest);
}

bool IsTextChunk(const char type[4]) {
  return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
         std::memcmp(type, "iTXt", 4) == 0;
}

// Reads a chunk's checksum and compares it with `crc`, computed over its type and data.
void CheckCrc(ByteSource& source, uLong crc) {
  std::uint8_t stored[4];
  if (!source.Read(stored, sizeof stored)) Damaged("the file is cut short");
  if (crc != Be32(stored)) Damaged("a chunk's checksum does not match");
}

// Walks the chunks of a PNG file up to IEND, checking every chunk's checksum and reading only
// the text chunks (those of `keyword` when it is not empty); every other chunk's data passes
// through unkept. With `once`, a second chunk of `keyword` stops the walk (PngRepeatedText).
std::vector<PngText> ReadTexts(ByteSource& source, std::string_view keyword, bool once) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t signature[8];
  if (!source.Read(signature, sizeof signature) ||
      std::memcmp(signature, kSignature, sizeof signature) != 0) {
    throw PngError("PNG: no PNG signature");
  }
  std::vector<PngText> texts;
  TextBudget budget;
  std::uint64_t first_wanted = 0;  // the position of the first chunk of `keyword`
  for (std::uint64_t position = 1;; ++position) {
    std::uint8_t header[8];
    if (!source.Read(header, sizeof header)) Damaged("the file is cut short");
    const std::uint32_t length = Be32(header);
    char type[4];
    std::memcpy(type, header + 4, 4);
    if (length > 0x7FFFFFFFu) Damaged("a chunk length is out of range");
    for (const char c : type) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) Damaged("a chunk type is invalid");
    }
    if (position == 1 && std::memcmp(type, "IHDR", 4) != 0) {
      Damaged("the file does not start with IHDR");
    }
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!IsTextChunk(type)) {
      if (!source.Pass(length, crc)) Damaged("the file is cut short");
      CheckCrc(source, crc);
      if (std::memcmp(type, "IEND", 4) == 0) return texts;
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
    crc = ByteSource::Crc(crc, start, start_size);
    if (!keyword.empty() && chunk_keyword != keyword) {
      if (!source.Pass(length - start_size, crc)) Damaged("the file is cut short");
      CheckCrc(source, crc);
      continue;
    }
    if (once) {
      if (first_wanted != 0) throw PngRepeatedText(chunk_keyword, first_wanted, position);
      first_wanted = position;
    }
    budget.Take(length, chunk_keyword);
    std::string data(reinterpret_cast<const char*>(start), start_size);
    data.resize(length);
    if (!source.Read(reinterpret_cast<std::uint8_t*>(data.data()) + start_size,
                     length - start_size)) {
      Damaged("the file is cut short");
    }
    // A text chunk whose checksum does not match is damage, not a chunk to leave out: a
    // damaged parameter text must not read as a file without one.
    CheckCrc(source, ByteSource::Crc(crc, reinterpret_cast<const std::uint8_t*>(data.data()) +
                                              start_size,
                                     length - start_size));
    texts.push_back({chunk_keyword, TextOf(type, data, chunk_keyword, budget)});
  }
}

std::optional<std::string> OneText(ByteSource& source, std::string_view keyword) {
  if (keyword.empty()) throw std::invalid_argument("ReadPngText: no keyword");
  std::vector<PngText> texts = ReadTexts(source, keyword, true);
  if (texts.empty()) return std::nullopt;
  return std::move(texts.front().text);
}

}  // namespace

std::vector<PngText> ReadPngTexts(std::span<const std::uint8_t> png, std::string_view keyword) {
  ByteSource source(png);
  return ReadTexts(source, keyword, false);
}

std::vector<PngText> ReadPngTexts(std::FILE* png, std::string_view keyword) {
  ByteSource source(png);
  return ReadTexts(source, keyword, false);
}

std::optional<std::string> ReadPngText(std::span<const std::uint8_t> png,
                                       std::string_view keyword) {
  ByteSource source(png);
  return OneText(source, keyword);
}

std::optional<std::string> ReadPngText(std::FILE* png, std::string_view keyword) {
  ByteSource source(png);
  return OneText(source, keyword);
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
