#include "saving/png_encoder.h"

// The compressor and the checksum: zlib's, or, where the build has no zlib (the WebAssembly
// build defines GRATINGS_PNG_WITHOUT_ZLIB), the program's own run deflater and CRC. The file's
// layout below is the same for both.
#ifdef GRATINGS_PNG_WITHOUT_ZLIB
#include "saving/crc32.h"
#include "saving/run_deflate.h"
#else
#include <zlib.h>
#endif

#include <array>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>

#include "runtime/processor.h"

#ifdef GRATINGS_X86_INTRINSICS
#include <immintrin.h>
#endif

namespace gratings {

namespace {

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

// 16 bytes as one value, for the compiler's vector extension (SSE2 on x86-64, NEON on ARM).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
Bytes16 Load16(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True when every pixel of the row has blue = green = red: one pass over neighbouring bytes,
// b[j] against b[j + 1] where both belong to one pixel, 16 at a time.
bool IsGreyRow(const std::uint8_t* bgr) {
  static constexpr std::size_t kPairs = Raster::kRowBytes - 1;
  static constexpr auto kSamePixel = [] {
    std::array<std::uint8_t, kPairs> mask{};
    for (std::size_t j = 0; j < mask.size(); ++j) mask[j] = j % 3 == 2 ? 0 : 0xFF;
    return mask;
  }();
  Bytes16 differ{};
  std::size_t j = 0;
  for (; j + 16 <= kPairs; j += 16) {
    differ |= (Load16(bgr + j) ^ Load16(bgr + j + 1)) & Load16(kSamePixel.data() + j);
  }
  std::uint8_t rest = 0;
  for (; j < kPairs; ++j) rest |= static_cast<std::uint8_t>((bgr[j] ^ bgr[j + 1]) & kSamePixel[j]);
  for (int k = 0; k < 16; ++k) rest |= differ[k];
  return rest == 0;
}

// out = current - previous, byte by byte (the PNG "up" filter), 16 at a time.
void Difference(const std::uint8_t* current, const std::uint8_t* previous, std::size_t size,
                std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const Bytes16 d = Load16(current + i) - Load16(previous + i);
    std::memcpy(out + i, &d, sizeof d);
  }
  for (; i < size; ++i) out[i] = static_cast<std::uint8_t>(current[i] - previous[i]);
}

// A row's samples in PNG order from pixel `x` on: its grey levels (every third byte), or its
// red-green-blue bytes. The byte-shuffle ways below do the first pixels and leave the rest to
// these.
void GreySamplesFrom(int x, const std::uint8_t* bgr, std::uint8_t* out) {
  for (; x < Raster::kWidth; ++x) out[x] = bgr[3 * x];
}
void RgbSamplesFrom(int x, const std::uint8_t* bgr, std::uint8_t* out) {
  for (int i = 3 * x; i < Raster::kRowBytes; i += 3) {
    out[i] = bgr[i + 2];
    out[i + 1] = bgr[i + 1];
    out[i + 2] = bgr[i];
  }
}
void GreySamplesPlain(const std::uint8_t* bgr, std::uint8_t* out) { GreySamplesFrom(0, bgr, out); }
void RgbSamplesPlain(const std::uint8_t* bgr, std::uint8_t* out) { RgbSamplesFrom(0, bgr, out); }

#ifdef GRATINGS_X86_INTRINSICS
// The same with byte shuffles, 16 pixels (48 bytes) at a time; the plain loops do the rest.
__attribute__((target("ssse3"))) void GreySamplesSsse3(const std::uint8_t* bgr,
                                                       std::uint8_t* out) {
  const __m128i from_a = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i from_b = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i from_c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  int x = 0;
  for (; x + 16 <= Raster::kWidth; x += 16) {
    const std::uint8_t* p = bgr + 3 * x;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i grey = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, from_a),
                                                   _mm_shuffle_epi8(b, from_b)),
                                      _mm_shuffle_epi8(c, from_c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), grey);
  }
  GreySamplesFrom(x, bgr, out);
}

__attribute__((target("ssse3"))) void RgbSamplesSsse3(const std::uint8_t* bgr,
                                                      std::uint8_t* out) {
  // Within each 16 bytes the triples' first and last bytes swap; triples that straddle two
  // blocks take their missing byte from the neighbour block.
  const __m128i a_own = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  const __m128i a_from_b =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
  const __m128i b_own = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
  const __m128i b_from_a =
      _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b_from_c =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
  const __m128i c_own = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  const __m128i c_from_b =
      _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int i = 0;
  for (; i + 48 <= Raster::kRowBytes; i += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + i + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_shuffle_epi8(a, a_own), _mm_shuffle_epi8(b, a_from_b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16),
                     _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, b_own),
                                               _mm_shuffle_epi8(a, b_from_a)),
                                  _mm_shuffle_epi8(c, b_from_c)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 32),
                     _mm_or_si128(_mm_shuffle_epi8(c, c_own), _mm_shuffle_epi8(b, c_from_b)));
  }
  RgbSamplesFrom(i / 3, bgr, out);
}

bool HasSsse3() { return __builtin_cpu_supports("ssse3"); }
#endif

using SampleRow = void (*)(const std::uint8_t* bgr, std::uint8_t* out);

SampleRow GreySamples() {
#ifdef GRATINGS_X86_INTRINSICS
  if (HasSsse3()) return GreySamplesSsse3;
#endif
  return GreySamplesPlain;
}

SampleRow RgbSamples() {
#ifdef GRATINGS_X86_INTRINSICS
  if (HasSsse3()) return RgbSamplesSsse3;
#endif
  return RgbSamplesPlain;
}

// Fills `bytes` (kept between pictures, so that its memory is not asked for and cleared each
// time) with the filtered image data; gives whether the picture is grey.
bool FilterInto(const Raster& raster, std::vector<std::uint8_t>& bytes) {
  bool grey = true;
  for (int y = 0; y < Raster::kHeight && grey; ++y) grey = IsGreyRow(raster.Row(y));
  const SampleRow samples = grey ? GreySamples() : RgbSamples();
  const std::size_t row_size = grey ? Raster::kWidth : Raster::kRowBytes;
  bytes.resize(Raster::kHeight * (1 + row_size));
  std::uint8_t* out = bytes.data();
  // Each row as its difference from the row above ("up"), the first from a row of zeros: a
  // grating repeats its rows, so most of them become runs of zeros.
  alignas(16) std::uint8_t rows[2][Raster::kRowBytes] = {};
  for (int y = 0; y < Raster::kHeight; ++y) {
    std::uint8_t* current = rows[y & 1];
    const std::uint8_t* previous = rows[(y & 1) ^ 1];
    samples(raster.Row(y), current);
    *out++ = 2;  // the "up" filter
    Difference(current, previous, row_size, out);
    out += row_size;
  }
  return grey;
}

#ifdef GRATINGS_PNG_WITHOUT_ZLIB
// The run deflater with its output buffer, kept by each thread that encodes, as the zlib
// compressor below is.
class Deflater {
 public:
  // The compressed bytes of `filtered`, valid until the next call on this thread.
  std::span<const std::uint8_t> Deflate(std::span<const std::uint8_t> filtered, bool) {
    RunDeflate(filtered, packed_);
    return packed_;
  }

  std::vector<std::uint8_t>& Filtered() { return filtered_; }

 private:
  std::vector<std::uint8_t> filtered_;
  std::vector<std::uint8_t> packed_;
};

std::uint32_t ChunkCrc(std::span<const std::uint8_t> bytes) { return Crc32(bytes); }
#else
// A compressor kept by each thread that encodes, reset between pictures, with its output
// buffer: a set pays for zlib's tables and the buffers once per thread, not once per figure.
class Deflater {
 public:
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }

  // The compressed bytes of `filtered`, valid until the next call on this thread.
  std::span<const std::uint8_t> Deflate(std::span<const std::uint8_t> filtered, bool grey) {
    const int strategy = grey ? Z_RLE : Z_DEFAULT_STRATEGY;
    if (!ready_) {
      const int started = deflateInit2(&stream_, kPngDeflateLevel, Z_DEFLATED, 15, 9, strategy);
      // No memory for the compressor's state is memory running out like any other.
      if (started == Z_MEM_ERROR) throw std::bad_alloc();
      if (started != Z_OK) throw PngError("PNG encoding: the compressor cannot start");
      ready_ = true;
    } else if (deflateReset(&stream_) != Z_OK ||
               (strategy != strategy_ &&
                deflateParams(&stream_, kPngDeflateLevel, strategy) != Z_OK)) {
      throw PngError("PNG encoding: the compressor cannot start");
    }
    strategy_ = strategy;
    const std::size_t bound = deflateBound(&stream_, filtered.size());
    if (packed_.size() < bound) packed_.resize(bound);
    stream_.next_in = const_cast<Bytef*>(filtered.data());
    stream_.avail_in = static_cast<uInt>(filtered.size());
    stream_.next_out = packed_.data();
    stream_.avail_out = static_cast<uInt>(packed_.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
      throw PngError("PNG encoding: the compressor failed");
    }
    return {packed_.data(), static_cast<std::size_t>(stream_.total_out)};
  }

  std::vector<std::uint8_t>& Filtered() { return filtered_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  int strategy_ = Z_DEFAULT_STRATEGY;
  std::vector<std::uint8_t> filtered_;
  std::vector<std::uint8_t> packed_;
};

std::uint32_t ChunkCrc(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}
#endif

thread_local Deflater t_deflater;

// Writes a PNG file into a buffer made at its final size: the signature, then chunks, each
// from parts of data given in turn.
class PngWriter {
 public:
  explicit PngWriter(std::size_t size) : bytes_(size) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Put(kSignature, sizeof kSignature);
  }

  // A chunk whose data is `parts`, one after the other: its length, type, data, and the CRC
  // of type and data.
  void Chunk(const char (&type)[5], std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::size_t length = 0;
    for (const auto& part : parts) length += part.size();
    Put32(static_cast<std::uint32_t>(length));
    const std::size_t start = at_;
    Put(type, 4);
    for (const auto& part : parts) Put(part.data(), part.size());
    Put32(ChunkCrc({bytes_.data() + start, at_ - start}));
  }

  // The file; every byte of the buffer has been written.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  // The size of a chunk with `length` bytes of data.
  static constexpr std::size_t ChunkSize(std::size_t length) { return 12 + length; }
  static constexpr std::size_t kSignatureSize = 8;

 private:
  void Put(const void* data, std::size_t size) {
    if (size == 0) return;
    std::memcpy(bytes_.data() + at_, data, size);
    at_ += size;
  }
  void Put32(std::uint32_t value) {
    const std::uint8_t big_endian[] = {static_cast<std::uint8_t>(value >> 24),
                                       static_cast<std::uint8_t>(value >> 16),
                                       static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value)};
    Put(big_endian, sizeof big_endian);
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

FilteredImage FilterForPng(const Raster& raster) {
  FilteredImage image;
  image.grey = FilterInto(raster, image.bytes);
  return image;
}

std::vector<std::uint8_t> DeflatePngData(const FilteredImage& image) {
  Deflater fresh;
  const std::span<const std::uint8_t> packed = fresh.Deflate(image.bytes, image.grey);
  return {packed.begin(), packed.end()};
}

std::vector<std::uint8_t> EncodePng(const Raster& raster, std::span<const PngText> texts) {
  for (const PngText& text : texts) {
    if (!IsValidKeyword(text.keyword) || text.text.empty() ||
        text.text.find('\0') != std::string::npos) {
      throw PngError("not a valid PNG text chunk: " + text.keyword);
    }
  }
  std::vector<std::uint8_t>& filtered = t_deflater.Filtered();
  const bool grey = FilterInto(raster, filtered);
  const std::span<const std::uint8_t> packed = t_deflater.Deflate(filtered, grey);

  // IHDR: 500 x 500, 8 bits a sample, grey (0) or true colour (2), deflate, adaptive
  // filters, no interlace.
  const std::uint8_t header[] = {0, 0, Raster::kWidth >> 8, Raster::kWidth & 0xFF,
                                 0, 0, Raster::kHeight >> 8, Raster::kHeight & 0xFF,
                                 8, static_cast<std::uint8_t>(grey ? 0 : 2), 0, 0, 0};
  std::size_t size = PngWriter::kSignatureSize + PngWriter::ChunkSize(sizeof header) +
                     PngWriter::ChunkSize(packed.size()) + PngWriter::ChunkSize(0);
  for (const PngText& text : texts) {
    size += PngWriter::ChunkSize(text.keyword.size() + 1 + text.text.size());
  }
  PngWriter png(size);
  png.Chunk("IHDR", {header});
  // The texts before the image data, where a reader that stops early still finds them.
  static constexpr std::uint8_t kSeparator[] = {0};
  for (const PngText& text : texts) {
    png.Chunk("tEXt", {AsBytes(text.keyword), kSeparator, AsBytes(text.text)});
  }
  png.Chunk("IDAT", {packed});
  png.Chunk("IEND", {});
  return png.Take();
}

}  // namespace gratings
