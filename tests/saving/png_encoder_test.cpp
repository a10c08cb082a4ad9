#include "saving/png_encoder.h"
#include "saving/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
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
    // The texts are read without the image data, so damage there is no reading error.
    if (i + 1 < cases.size()) {
      EXPECT_THROW(ReadPngTexts(cases[i]), PngError) << i;
    }
    EXPECT_THROW(DecodePng(cases[i]), PngError) << i;
  }
  EXPECT_EQ(ReadPngTexts(corrupt), (std::vector<PngText>{{"a", "b"}}));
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

}  // namespace
}  // namespace gratings
