// SaveToFile writes the picture's BMP whatever the name; how files are written and replaced
// is tested with the writer (file_writer_test.cpp).
#include "window/picture_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "saving/bmp_encoder.h"
#include "support/test_files.h"

namespace gratings {
namespace {

std::string AsString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A raster with a few marked pixels, so its file differs from that of a blank one.
std::unique_ptr<Raster> MarkedRaster() {
  auto raster = std::make_unique<Raster>();
  raster->SetPixel(0, 499, {128, 128, 128});
  raster->SetPixel(17, 3, {1, 2, 3});
  return raster;
}

class PictureFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Full(name); }

  TempFolder folder_{"gratings-saving-test"};
  const std::string& dir_ = folder_.Path();
  std::unique_ptr<Raster> raster_ = MarkedRaster();
};

TEST_F(PictureFileTest, WritesTheBmpWhateverTheExtension) {
  for (const char* name : {"a.bmp", "b.jpg", "no-extension"}) {
    SaveToFile(*raster_, Path(name));
    EXPECT_EQ(ReadWholeFile(Path(name)), AsString(EncodeBmp(*raster_))) << name;
  }
  EXPECT_EQ(NamesInFolder(dir_),
            (std::set<std::string>{"a.bmp", "b.jpg", "no-extension"}));
}

}  // namespace
}  // namespace gratings
