#include "saving/png_encoder.h"
#include "saving/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gratings {
namespace {

// Every pixel differs from its mirror images and its three channels differ, so a flipped row
// order, a reversed row or swapped channels all show.
std::unique_ptr<Raster> PatternRaster() {
  auto raster = std::make_unique<Raster>();
  for (int y = 0; y < Raster::kHeight; ++y) {
    for (int x = 0; x < Raster::kWidth; ++x) {
      raster->SetPixel(x, y,
                       {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                        static_cast<std::uint8_t>(x * 7 + y * 13 + (x >> 8) * 3 + (y >> 8) * 5)});
    }
  }
  return raster;
}

TEST(PngEncoderTest, PixelsSurviveExactly) {
  const auto raster = PatternRaster();
  const std::vector<std::uint8_t> png = EncodePng(*raster);
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
  const std::unique_ptr<Raster> decoded = DecodePng(png);
  EXPECT_TRUE(*decoded == *raster);
}

// A picture whose every pixel is a grey is stored as grey samples, any other as true colour;
// both decode to exactly the picture. One coloured pixel in a grey picture, in its last row
// or its first, is enough to need colour.
TEST(PngEncoderTest, GreyPicturesAreStoredGreyAndOthersInColour) {
  auto grey = std::make_unique<Raster>();
  for (int y = 0; y < Raster::kHeight; ++y) {
    for (int x = 0; x < Raster::kWidth; ++x) {
      const auto level = static_cast<std::uint8_t>((x * 3 + y * y) & 0xFF);
      grey->SetPixel(x, y, {level, level, level});
    }
  }
  auto last_row_coloured = std::make_unique<Raster>(*grey);
  last_row_coloured->SetPixel(499, 499, {1, 2, 3});
  auto first_pixel_coloured = std::make_unique<Raster>(*grey);
  first_pixel_coloured->SetPixel(0, 0, {0, 0, 1});
  const auto coloured = PatternRaster();
  const struct {
    const char* name;
    const Raster* raster;
    std::uint8_t colour_type;  // 0 grey, 2 true colour
  } cases[] = {{"grey", grey.get(), 0},
               {"coloured last pixel", last_row_coloured.get(), 2},
               {"coloured first pixel", first_pixel_coloured.get(), 2},
               {"every pixel coloured", coloured.get(), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> png = EncodePng(*c.raster);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[25], c.colour_type);
    EXPECT_TRUE(*DecodePng(png) == *c.raster);
  }
}

TEST(PngEncoderTest, TextChunksReadBackInOrder) {
  const auto raster = std::make_unique<Raster>();
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  const std::vector<PngText> texts = {
      {"Software", "gratings-render 1.0.0"},
      {"gratings-parameters", "pattern=plaid\nradius=\\x0a 5\\\\\n"},
      {"Comment", every_byte},
      {"Title \xE9t\xE9", std::string(100000, 'x')},
  };
  const std::vector<std::uint8_t> png = EncodePng(*raster, texts);
  EXPECT_EQ(ReadPngTexts(png), texts);
  EXPECT_TRUE(*DecodePng(png) == *raster);
  EXPECT_EQ(ReadPngTexts(EncodePng(*raster)), std::vector<PngText>{});
}

// Other programs may store text chunks after the image data: move ours there (a chunk's
// checksum covers only its type and data, so whole chunks can be moved) and read them back.
TEST(PngEncoderTest, TextChunksAfterTheImageData) {
  const auto raster = PatternRaster();
  const std::vector<PngText> texts = {{"Software", "s"}, {"gratings-parameters", "p=1\n"}};
  const std::vector<std::uint8_t> png = EncodePng(*raster, texts);
  std::vector<std::uint8_t> head(png.begin(), png.begin() + 8), text_chunks, image_chunks, end;
  for (std::size_t i = 8; i < png.size();) {
    const std::size_t length = (std::size_t{png[i]} << 24) | (png[i + 1] << 16) |
                               (png[i + 2] << 8) | png[i + 3];
    const std::string type(png.begin() + i + 4, png.begin() + i + 8);
    std::vector<std::uint8_t>& to = type == "IHDR" ? head
                                    : type == "tEXt" ? text_chunks
                                    : type == "IEND" ? end
                                                     : image_chunks;
    to.insert(to.end(), png.begin() + i, png.begin() + i + 12 + length);
    i += 12 + length;
  }
  ASSERT_FALSE(text_chunks.empty());
  std::vector<std::uint8_t> moved = head;
  moved.insert(moved.end(), image_chunks.begin(), image_chunks.end());
  moved.insert(moved.end(), text_chunks.begin(), text_chunks.end());
  moved.insert(moved.end(), end.begin(), end.end());
  ASSERT_EQ(moved.size(), png.size());
  ASSERT_NE(moved, png);
  EXPECT_EQ(ReadPngTexts(moved), texts);
  EXPECT_TRUE(*DecodePng(moved) == *raster);
}

TEST(PngEncoderTest, RejectsChunksThatCannotBeWritten) {
  const auto raster = std::make_unique<Raster>();
  const PngText bad[] = {
      {"", "x"},
      {" lead", "x"},
      {"trail ", "x"},
      {"two  spaces", "x"},
      {std::string(80, 'k'), "x"},
      {"tab\tkey", "x"},
      {"Comment", std::string("nul\0inside", 10)},
      {"Comment", ""},
  };
  for (const PngText& text : bad) {
    EXPECT_THROW(EncodePng(*raster, {&text, 1}), PngError) << text.keyword;
  }
}

TEST(PngEncoderTest, NotAPng) {
  const auto raster = std::make_unique<Raster>();
  const std::vector<std::uint8_t> good = EncodePng(*raster, std::vector<PngText>{{"a", "b"}});
  std::vector<std::uint8_t> corrupt = good;
  corrupt[good.size() / 2] ^= 0xFF;  // inside the image data
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'B', 'M', 0, 0},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 8),
      std::vector<std::uint8_t>(good.begin(), good.end() - 20),
      corrupt,
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The image data is not decoded to read the texts, but its checksum is checked.
    EXPECT_THROW(ReadPngTexts(cases[i]), PngError) << i;
    EXPECT_THROW(DecodePng(cases[i]), PngError) << i;
  }
  EXPECT_EQ(ReadPngTexts(good), (std::vector<PngText>{{"a", "b"}}));
}

// `png` with a chunk of `type` and `data` put in after its header chunk.
std::vector<std::uint8_t> WithChunk(std::vector<std::uint8_t> png, const std::string& type,
                                    const std::string& data) {
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(data.size() >> shift);
  const std::string body = type + data;
  chunk += body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(crc >> shift);
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // signature 8, IHDR 25
  return png;
}

std::string Compressed(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(size);
  return packed;
}

// A compressed text is inflated up to the bound and no further; bad compressed data is damage.
TEST(PngReaderTest, CompressedTextsAreInflatedWithinTheBound) {
  const auto raster = std::make_unique<Raster>();
  const std::vector<std::uint8_t> png = EncodePng(*raster);
  const std::string ours = std::string("ours") + '\0';
  EXPECT_EQ(ReadPngTexts(WithChunk(png, "zTXt", ours + '\0' + Compressed("radius=5"))),
            (std::vector<PngText>{{"ours", "radius=5"}}));
  EXPECT_EQ(ReadPngTexts(WithChunk(png, "iTXt", ours + std::string("\1\0en\0\0", 6) + Compressed("r=6"))),
            (std::vector<PngText>{{"ours", "r=6"}}));
  const std::string bomb = Compressed(std::string(kPngTextLimit + 1, '\0'));
  ASSERT_LT(bomb.size(), std::size_t{1} << 20);
  try {
    ReadPngTexts(WithChunk(png, "zTXt", ours + '\0' + bomb), "ours");
    ADD_FAILURE() << "inflated past the bound";
  } catch (const PngError& e) {
    EXPECT_FALSE(e.Damaged()) << e.Message();
  }
  try {
    ReadPngTexts(WithChunk(png, "zTXt", ours + '\0' + "not zlib data"));
    ADD_FAILURE() << "bad compressed data read";
  } catch (const PngError& e) {
    EXPECT_TRUE(e.Damaged()) << e.Message();
  }
}

// Only the text chunks asked for are read: others of any size, and image data of any declared
// size, are passed over; a text larger than the bound is refused, not read.
TEST(PngReaderTest, ReadsOnlyTheTextsAskedFor) {
  const auto raster = std::make_unique<Raster>();
  const std::vector<PngText> texts = {{"big", std::string(kPngTextLimit + 1, 'x')},
                                      {"ours", "radius=5\n"}};
  const std::vector<std::uint8_t> png = EncodePng(*raster, texts);
  EXPECT_EQ(ReadPngTexts(png, "ours"), (std::vector<PngText>{{"ours", "radius=5\n"}}));
  try {
    ReadPngTexts(png);
    ADD_FAILURE() << "a text over the bound was read";
  } catch (const PngError& e) {
    EXPECT_FALSE(e.Damaged());
    EXPECT_NE(e.Message().find("big"), std::string::npos) << e.Message();
  }
}


// A chunk of `type` and `data` with its checksum, or with the checksum off by one bit.
std::string Chunk(const std::string& type, const std::string& data, bool crc_right = true) {
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(data.size() >> shift);
  const std::string body = type + data;
  chunk += body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()) ^
                    (crc_right ? 0 : 1);
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(crc >> shift);
  return chunk;
}

std::string Damage(std::string chunk) {
  chunk.back() ^= 0x01;  // the checksum's last bit
  return chunk;
}

std::string Text(const std::string& keyword, const std::string& text) {
  return Chunk("tEXt", keyword + '\0' + text);
}

std::string Ztxt(const std::string& keyword, const std::string& packed) {
  return Chunk("zTXt", keyword + '\0' + '\0' + packed);
}

// The chunks of a white picture as the encoder writes them: IHDR, the image data, IEND.
struct WhiteChunks {
  std::string ihdr, idat, iend;  // idat: every image data chunk, in order
  WhiteChunks() {
    const auto raster = std::make_unique<Raster>();
    const std::vector<std::uint8_t> png = EncodePng(*raster);
    for (std::size_t i = 8; i < png.size();) {
      const std::size_t length = (std::size_t{png[i]} << 24) | (png[i + 1] << 16) |
                                 (png[i + 2] << 8) | png[i + 3];
      const std::string chunk(png.begin() + i, png.begin() + i + 12 + length);
      const std::string type = chunk.substr(4, 4);
      (type == "IHDR" ? ihdr : type == "IEND" ? iend : idat) += chunk;
      i += 12 + length;
    }
  }
};

std::vector<std::uint8_t> PngOf(const std::vector<std::string>& chunks) {
  std::string file = "\x89PNG\r\n\x1a\n";
  for (const std::string& chunk : chunks) file += chunk;
  return std::vector<std::uint8_t>(file.begin(), file.end());
}

// What reading one text of a file gives.
enum class Outcome { kText, kNoText, kRepeated, kDamaged, kOverBound };

struct Read {
  Outcome outcome;
  std::string text;                          // kText
  std::uint64_t first = 0, second = 0;       // kRepeated
  std::string message;                       // an error's
};

Read Classify(const std::function<std::optional<std::string>()>& read) {
  try {
    const std::optional<std::string> text = read();
    return text ? Read{Outcome::kText, *text, 0, 0, {}} : Read{Outcome::kNoText, {}, 0, 0, {}};
  } catch (const PngRepeatedText& e) {
    return {Outcome::kRepeated, {}, e.FirstChunk(), e.SecondChunk(), e.Message()};
  } catch (const PngError& e) {
    return {e.Damaged() ? Outcome::kDamaged : Outcome::kOverBound, {}, 0, 0, e.Message()};
  }
}

// ReadPngText from the bytes and from a stream over them.
Read ReadOne(const std::vector<std::uint8_t>& png, const std::string& keyword, bool stream) {
  if (!stream) return Classify([&] { return ReadPngText(png, keyword); });
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(const_cast<std::uint8_t*>(png.data()), png.size(), "rb"), &std::fclose);
  if (!file) throw std::runtime_error("fmemopen");
  return Classify([&] { return ReadPngText(file.get(), keyword); });
}

// One text of a keyword read from files of every kind of chunk: every chunk's checksum is
// checked, a second chunk of the keyword is an error that stops the reading, and what is read
// or inflated stays within the bound for the whole file.
TEST(PngReaderTest, OneTextOfAKeyword) {
  const WhiteChunks white;
  const std::string ours = "ours";
  const std::string text = "radius=5\n";
  // Compressed texts that each inflate to three quarters of the bound: reading a second one
  // would pass it, so a repeated text must be found before its data is read.
  const std::string three_quarters = Compressed(std::string(kPngTextLimit / 4 * 3, 'r'));
  std::vector<std::string> forty = {white.ihdr};
  for (int i = 0; i < 40; ++i) forty.push_back(Ztxt(ours, three_quarters));
  forty.push_back(Damage(Text("Comment", "after the forty")));
  forty.push_back(white.idat);
  forty.push_back(white.iend);
  const std::string large(200000, 'L');  // passes through the stream's buffer in pieces
  const std::string stored_bound(kPngTextLimit - ours.size() - 1, 's');
  const std::string packed = Compressed(text);
  const struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Outcome outcome;
    std::string text = {};
    std::uint64_t first = 0, second = 0;
  } cases[] = {
      {"stored before the image data",
       {white.ihdr, Text(ours, text), white.idat, white.iend}, Outcome::kText, text},
      {"compressed after the image data, next to others' damaged compressed data",
       {white.ihdr, Ztxt("other", "not zlib data"), white.idat, Ztxt(ours, packed),
        white.iend},
       Outcome::kText, text},
      {"next to a large chunk", {white.ihdr, Chunk("prVt", large), Text(ours, text), white.idat,
        white.iend}, Outcome::kText, text},
      {"stored, as large as the bound",
       {white.ihdr, Text(ours, stored_bound), white.idat, white.iend}, Outcome::kText,
       stored_bound},
      {"other keywords only",
       {white.ihdr, Text("Comment", text), Text("oursx", text), white.idat, white.iend},
       Outcome::kNoText},
      {"two identical texts",
       {white.ihdr, Text(ours, text), Text(ours, text), white.idat, white.iend},
       Outcome::kRepeated, {}, 2, 3},
      {"two different texts, stored and compressed",
       {white.ihdr, Text(ours, text), white.idat, Ztxt(ours, Compressed("radius=6\n")),
        white.iend},
       Outcome::kRepeated, {}, 2, 4},
      {"forty compressed texts, then a damaged chunk", forty, Outcome::kRepeated, {}, 2, 3},
      {"a checksum off in the image data",
       {white.ihdr, Text(ours, text), Damage(white.idat), white.iend},
       Outcome::kDamaged},
      {"a checksum off in an ancillary chunk",
       {white.ihdr, Chunk("tIME", std::string("\7\xE8\1\2\3\4\5", 7), false), Text(ours, text),
        white.idat, white.iend},
       Outcome::kDamaged},
      {"a checksum off in another keyword's text",
       {white.ihdr, Text(ours, text), Damage(Text("Comment", "c")), white.idat, white.iend},
       Outcome::kDamaged},
      {"a checksum off in a large chunk",
       {white.ihdr, Damage(Chunk("prVt", large)), Text(ours, text), white.idat, white.iend},
       Outcome::kDamaged},
      {"a checksum off after the image data",
       {white.ihdr, Text(ours, text), white.idat, Damage(Chunk("prVt", "after")), white.iend},
       Outcome::kDamaged},
      {"a checksum off in IEND",
       {white.ihdr, Text(ours, text), white.idat, Damage(white.iend)}, Outcome::kDamaged},
      {"our text's checksum off",
       {white.ihdr, Damage(Text(ours, text)), white.idat, white.iend}, Outcome::kDamaged},
      {"bytes after the end of a zTXt stream",
       {white.ihdr, Ztxt(ours, packed + "x"), white.idat, white.iend}, Outcome::kDamaged},
      {"bytes after the end of an iTXt stream",
       {white.ihdr, Chunk("iTXt", ours + std::string("\0\1\0en\0\0", 7) + packed + '\0'),
        white.idat, white.iend},
       Outcome::kDamaged},
      {"a zTXt stream cut short",
       {white.ihdr, Ztxt(ours, packed.substr(0, packed.size() - 2)), white.idat, white.iend},
       Outcome::kDamaged},
      {"a compressed text inflating past the bound",
       {white.ihdr, Ztxt(ours, Compressed(std::string(kPngTextLimit, 'r'))), white.idat,
        white.iend},
       Outcome::kOverBound},
      {"a stored text one byte past the bound",
       {white.ihdr, Text(ours, stored_bound + 's'), white.idat, white.iend},
       Outcome::kOverBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> png = PngOf(c.chunks);
    for (const bool stream : {false, true}) {
      SCOPED_TRACE(stream ? "from a stream" : "from bytes");
      const Read read = ReadOne(png, ours, stream);
      EXPECT_EQ(read.outcome, c.outcome) << read.message;
      EXPECT_EQ(read.text, c.text);
      EXPECT_EQ(read.first, c.first);
      EXPECT_EQ(read.second, c.second);
    }
    // Reading every text, or every text of the keyword, checks the same chunks.
    if (c.outcome == Outcome::kDamaged) {
      for (const std::string& keyword : {std::string(), ours}) {
        try {
          ReadPngTexts(png, keyword);
          ADD_FAILURE() << "damage not seen reading the texts of '" << keyword << "'";
        } catch (const PngError& e) {
          EXPECT_TRUE(e.Damaged()) << e.Message();
        }
      }
    } else if (c.outcome == Outcome::kText) {
      EXPECT_EQ(ReadPngTexts(png, ours), (std::vector<PngText>{{ours, c.text}}));
    }
  }
}

// The bound holds for the texts of a whole file, not for each: texts that fit one by one
// but not together are refused, wherever the file holds them.
TEST(PngReaderTest, TheBoundIsForTheWholeFile) {
  const WhiteChunks white;
  const std::string half(kPngTextLimit / 2, 'h');
  const std::string packed_half = Compressed(half);
  const struct {
    const char* name;
    std::vector<std::string> chunks;
  } cases[] = {
      {"three stored halves",
       {white.ihdr, Text("a", half), Text("b", half), white.idat, Text("c", half), white.iend}},
      {"forty compressed halves",
       [&] {
         std::vector<std::string> chunks = {white.ihdr};
         for (int i = 0; i < 40; ++i) chunks.push_back(Ztxt("z", packed_half));
         chunks.push_back(white.idat);
         chunks.push_back(white.iend);
         return chunks;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> png = PngOf(c.chunks);
    try {
      const std::vector<PngText> texts = ReadPngTexts(png);
      ADD_FAILURE() << texts.size() << " texts read";
    } catch (const PngError& e) {
      EXPECT_FALSE(e.Damaged()) << e.Message();
      EXPECT_NE(e.Message().find("1 MiB"), std::string::npos) << e.Message();
    }
  }
  // Each alone is read.
  EXPECT_EQ(ReadPngTexts(PngOf({white.ihdr, Text("a", half), white.idat, white.iend})).size(),
            1u);
  EXPECT_EQ(ReadPngTexts(PngOf({white.ihdr, Ztxt("z", packed_half), white.idat, white.iend})),
            (std::vector<PngText>{{"z", half}}));
}

}  // namespace
}  // namespace gratings
