// PictureSave, the window's save: the picture's BMP whatever the name, written on a thread of
// its own that reports its end, with a stall limit and a cancel that fail the save and keep
// the folder as it was. How files are written and replaced is tested with the writer
// (tests/saving/file_writer_*_test.cpp).
#include "window/picture_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/errors.h"
#include "saving/bmp_encoder.h"
#include "support/test_files.h"
#include "support/unread_pipe.h"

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

// Waits (a bounded poll) until `ended` is set.
bool WaitFor(const std::atomic<bool>& ended) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ended;
}

// The picture is encoded when the save starts: a change made while it is written is not in
// the file. The end is reported once, after the file is complete.
TEST_F(PictureFileTest, WritesThePictureAsItWasWhenTheSaveStarted) {
  const std::string expected = AsString(EncodeBmp(*raster_));
  std::atomic<int> ends{0};
  PictureSave save(*raster_, Path("a.bmp"), std::chrono::seconds(10), [&] { ++ends; });
  raster_->SetPixel(5, 5, {9, 9, 9});
  save.Finish();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ReadWholeFile(Path("a.bmp")), expected);
  EXPECT_FALSE(save.Cancelled());
}

// Every way a save fails: the end is reported, Finish throws the writer's error, and the
// folder holds what it held before.
TEST_F(PictureFileTest, AFailedSaveReportsItsEndAndThrowsTheWritersError) {
  struct Case {
    const char* what;
    std::string name;
    std::chrono::milliseconds stall_limit;
    bool cancel;
    int error_number;
  };
  const UnreadPipe pipe(Path("fifo"));
  ASSERT_TRUE(pipe.Open());
  const Case cases[] = {
      {"a missing folder", Path("missing/a.bmp"), std::chrono::seconds(10), false, ENOENT},
      {"a pipe that takes no byte", Path("fifo"), std::chrono::milliseconds(200), false,
       ETIMEDOUT},
      {"cancelled while waiting", Path("fifo"), std::chrono::milliseconds(0), true, ECANCELED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> ended{false};
    PictureSave save(*raster_, c.name, c.stall_limit, [&] { ended = true; });
    if (c.cancel) save.Cancel();
    ASSERT_TRUE(WaitFor(ended));
    EXPECT_EQ(save.Cancelled(), c.cancel);
    try {
      save.Finish();
      ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.ErrorNumber(), c.error_number);
      EXPECT_NE(e.Message().find(c.name), std::string::npos) << e.Message();
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.ErrorNumber(), c.error_number);
    }
    EXPECT_EQ(NamesInFolder(dir_), std::set<std::string>{"fifo"});
  }
}

// A save left without Finish (its owner gone) is cancelled and waited for, not left running.
TEST_F(PictureFileTest, ASaveNotFinishedIsCancelledWhenItGoes) {
  const UnreadPipe pipe(Path("fifo"));
  ASSERT_TRUE(pipe.Open());
  std::atomic<bool> ended{false};
  {
    PictureSave save(*raster_, Path("fifo"), std::chrono::milliseconds(0), [&] { ended = true; });
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(NamesInFolder(dir_), std::set<std::string>{"fifo"});
}

}  // namespace
}  // namespace gratings
