// Tests of SaveToFile and the atomic writer under it: the content, replacement of an existing
// file, and every failure leaving a previous file exactly as it was with no temporary file.
#include "saving/picture_file.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "saving/atomic_file_writer.h"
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

constexpr char kOldContent[] = "the previous picture";

// Unmounts a file system mounted by a test, also when the test stops early.
struct Unmounter {
  std::string mount_point;
  ~Unmounter() {
    if (!mount_point.empty()) {
      EXPECT_EQ(umount(mount_point.c_str()), 0) << mount_point;
    }
  }
};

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

TEST_F(PictureFileTest, ReplacesAnExistingFileKeepingItsPermissionBits) {
  const std::string path = Path("old.bmp");
  ASSERT_TRUE(WriteWholeFile(path, kOldContent));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  SaveToFile(*raster_, path);

  EXPECT_EQ(ReadWholeFile(path), AsString(EncodeBmp(*raster_)));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"old.bmp"}));
}

TEST_F(PictureFileTest, WritesThroughASymbolicLinkWhichStaysALink) {
  ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("real/picture.bmp"), kOldContent));
  ASSERT_EQ(symlink("real/picture.bmp", Path("link.bmp").c_str()), 0);  // relative link

  SaveToFile(*raster_, Path("link.bmp"));

  struct stat st;
  ASSERT_EQ(lstat(Path("link.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadWholeFile(Path("real/picture.bmp")), AsString(EncodeBmp(*raster_)));
  EXPECT_EQ(NamesInFolder(Path("real")), (std::set<std::string>{"picture.bmp"}));
}

TEST_F(PictureFileTest, WritesIntoADeviceInPlace) {
  SaveToFile(*raster_, "/dev/null");
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Targets that cannot be written: the creation error names the path exactly as passed, and
// nothing in the folder changes.
TEST_F(PictureFileTest, TargetsThatCannotBeWritten) {
  ASSERT_TRUE(WriteWholeFile(Path("read-only.bmp"), kOldContent));
  ASSERT_EQ(chmod(Path("read-only.bmp").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("plain-file"), kOldContent));
  ASSERT_EQ(symlink("read-only.bmp", Path("link-to-read-only").c_str()), 0);
  const std::optional<std::set<std::string>> before = NamesInFolder(dir_);
  ASSERT_TRUE(before.has_value());

  const std::string names[] = {
      Path("read-only.bmp"),
      Path("link-to-read-only"),
      Path("missing-folder/a.bmp"),
      Path("folder"),
      Path("folder/"),
      Path("folder//"),
      Path("new/"),
      Path("plain-file/a.bmp"),  // a file used as a folder
      dir_ + "//missing-folder/../a.bmp",
      "",
  };
  for (const std::string& name : names) {
    try {
      SaveToFile(*raster_, name);
      ADD_FAILURE() << "saved to " << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
    }
    EXPECT_EQ(ReadWholeFile(Path("read-only.bmp")), kOldContent) << name;
    EXPECT_EQ(ReadWholeFile(Path("plain-file")), kOldContent) << name;
    EXPECT_EQ(NamesInFolder(dir_), before) << name;
    EXPECT_EQ(NamesInFolder(Path("folder")), std::set<std::string>{}) << name;
  }
}

TEST_F(PictureFileTest, AFolderThatCannotBeWritten) {
  const std::string folder = Path("locked");
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  Unmounter unmounter;
  if (geteuid() == 0) {
    // Root may create files in a folder without write permission; a read-only mount stops it.
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
      GTEST_SKIP() << "skipped: root, and cannot mount a read-only tmpfs here ("
                   << std::strerror(errno) << ")";
    }
    unmounter.mount_point = folder;
  }
  const std::string name = folder + "/a.bmp";
  try {
    SaveToFile(*raster_, name);
    ADD_FAILURE() << "saved to " << name;
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
  }
  EXPECT_EQ(NamesInFolder(folder), std::set<std::string>{});
}

// A write function that stores at most `budget` bytes in all, in pieces of at most `piece`,
// then fails the way a full disk does (or stores nothing, when `then_zero`).
struct LimitedWriter {
  std::size_t budget;
  std::size_t piece;
  bool then_zero = false;
  ssize_t operator()(int fd, const void* data, std::size_t size) {
    if (budget == 0) {
      if (then_zero) return 0;
      errno = ENOSPC;
      return -1;
    }
    const std::size_t n = std::min({size, budget, piece});
    const ssize_t written = ::write(fd, data, n);
    if (written > 0) budget -= static_cast<std::size_t>(written);
    return written;
  }
};

TEST_F(PictureFileTest, AShortWriteLeavesThePreviousFileAndNoTemporaryFile) {
  const std::string path = Path("old.bmp");
  const std::vector<std::uint8_t> content = EncodeBmp(*raster_);
  const LimitedWriter writers[] = {
      {0, 1 << 20},            // nothing stored
      {54, 1 << 20},           // the headers only
      {500000, 65536},         // part-way, in pieces
      {750053, 1 << 20},       // all but the last byte
      {100000, 4096, true},    // a write that stores nothing
  };
  for (const LimitedWriter& writer : writers) {
    ASSERT_TRUE(WriteWholeFile(path, kOldContent));
    EXPECT_THROW(WriteFileAtomically(path, content, writer), EWriteError) << writer.budget;
    EXPECT_EQ(ReadWholeFile(path), kOldContent) << writer.budget;
    EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"old.bmp"})) << writer.budget;
  }
}

TEST_F(PictureFileTest, PartialWritesAreContinued) {
  const std::string path = Path("pieces.bmp");
  const std::vector<std::uint8_t> content = EncodeBmp(*raster_);
  WriteFileAtomically(path, content, LimitedWriter{content.size(), 4093});
  EXPECT_EQ(ReadWholeFile(path), AsString(content));
}

TEST_F(PictureFileTest, AFullFileSystemLeavesThePreviousFileAndNoTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: mounting a small tmpfs needs root";
  const std::string mount_point = Path("small-disk");
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "skipped: cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  const Unmounter unmounter{mount_point};
  const std::string path = mount_point + "/old.bmp";
  ASSERT_TRUE(WriteWholeFile(path, kOldContent));

  EXPECT_THROW(SaveToFile(*raster_, path), EWriteError);
  EXPECT_EQ(ReadWholeFile(path), kOldContent);
  EXPECT_EQ(NamesInFolder(mount_point), (std::set<std::string>{"old.bmp"}));

  // With room again, the same call succeeds.
  ASSERT_EQ(mount("tmpfs", mount_point.c_str(), "tmpfs", MS_REMOUNT, "size=2m"), 0);
  SaveToFile(*raster_, path);
  EXPECT_EQ(ReadWholeFile(path), AsString(EncodeBmp(*raster_)));
}

}  // namespace
}  // namespace gratings
