#include "saving/run_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "figure/raster.h"
#include "saving/png_encoder.h"
#include "support/drawn.h"

namespace gratings {
namespace {

// zlib's inflate of a whole stream, which also checks the header and the Adler-32; fails the
// test when zlib refuses the stream.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf out_size = static_cast<uLongf>(out.size());
  const int status = uncompress(out.data(), &out_size, stream.data(),
                                static_cast<uLong>(stream.size()));
  EXPECT_EQ(status, Z_OK);
  out.resize(out_size);
  return out;
}

std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out = {1, 2, 3};  // replaced, not appended to
  RunDeflate(bytes, out);
  return out;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

std::vector<std::uint8_t> Repeated(std::vector<std::uint8_t> unit, std::size_t times) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

TEST(RunDeflateTest, ZlibInflatesEveryKindOfInputBackExactly) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(70000);  // longer than an Adler-32 block and a window
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> every_length;  // runs of every length around the length codes
  for (int n = 1; n <= 600; ++n) every_length.insert(every_length.end(), n, static_cast<std::uint8_t>(n));
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte", Bytes({0})},
      {"two equal bytes", Bytes({9, 9})},
      {"three equal bytes", Bytes({9, 9, 9})},
      {"every byte value", [] {
         std::vector<std::uint8_t> b;
         for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
         return b;
       }()},
      {"zeros over several matches", std::vector<std::uint8_t>(100000, 0)},
      {"colour pixels repeated", Repeated(Bytes({10, 200, 30}), 5000)},
      {"runs of every length", every_length},
      {"noise", noise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Inflate(Compressed(c.bytes), c.bytes.size()), c.bytes);
  }
}

TEST(RunDeflateTest, RunsAndRepeatedPixelsCompress) {
  // A match is at most 258 bytes of about 2 bytes' code: a run must shrink at least 100-fold.
  EXPECT_LT(Compressed(std::vector<std::uint8_t>(100000, 0)).size(), 1000u);
  EXPECT_LT(Compressed(Repeated(Bytes({10, 200, 30}), 30000)).size(), 1000u);
}

TEST(RunDeflateTest, AFiguresFilteredRowsInflateBackAndShrink) {
  for (const int pattern : {0, 1, 2}) {
    SCOPED_TRACE(pattern);
    TFigureParams params;
    params.Pattern = pattern;
    const FilteredImage image = FilterForPng(*DrawnFigure(params).raster);
    const std::vector<std::uint8_t> stream = Compressed(image.bytes);
    EXPECT_EQ(Inflate(stream, image.bytes.size()), image.bytes);
    EXPECT_LT(stream.size(), image.bytes.size() / 2);
  }
}

}  // namespace
}  // namespace gratings
