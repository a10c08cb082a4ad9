// WriteFile when things fail part-way: limits on a stalled save, writes that fail or come up
// short, a full file system.
#include "writer_test_harness.h"

namespace gratings {
namespace {

// ---------------------------------------------------------------------------------------------
// Failures part-way

// A write(2) stand-in that stores `budget` bytes in all, then fails with `error`.
struct FailingWrite {
  std::size_t budget;
  int error;
  ssize_t operator()(int fd, const void* data, std::size_t size) {
    if (budget == 0) {
      errno = error;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min({size, budget, std::size_t{65536}}));
    if (n > 0) budget -= static_cast<std::size_t>(n);
    return n;
  }
};

// A save with limits: a pipe whose reader does not read fails after the stall limit, and a
// cancelled save fails with the old file as it was, on the routes of a new file and of an
// existing one, leaving nothing behind.
TEST_F(WriterTest, ASaveWithLimitsEndsOnAStallOrACancel) {
  const std::vector<std::uint8_t> bytes(750054, 0x5A);
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never reads
  ASSERT_GE(reader, 0);
  try {
    WriteFile(fifo, bytes, PipeWait::kFailAtOnce, nullptr,
              WriteLimits{std::chrono::milliseconds(300), nullptr});
    ADD_FAILURE() << "the stalled write did not fail";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.ErrorNumber(), ETIMEDOUT);
  }
  close(reader);

  std::atomic<bool> cancel{true};
  ASSERT_TRUE(WriteWholeFile(Path("old.bmp"), "old content"));
  for (const char* name : {"old.bmp", "new.bmp"}) {
    try {
      WriteFile(Path(name), bytes, PipeWait::kFailAtOnce, nullptr,
                WriteLimits{std::chrono::milliseconds(0), &cancel});
      ADD_FAILURE() << name << ": the cancelled save did not fail";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.ErrorNumber(), ECANCELED) << name;
    }
  }
  EXPECT_EQ(ReadWholeFile(Path("old.bmp")), "old content");
  EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"fifo", "old.bmp"}));
}

TEST_F(WriterTest, AWriteFailingPartWayLeavesTheOldFileAsItWas) {
  struct Case {
    const char* what;
    bool hard_linked;  // written in place rather than replaced
    bool named_temporary;
    std::size_t budget;
    int error;
    std::size_t memory_backup_limit = std::size_t{64} << 20;
  };
  const Case cases[] = {
      {"in place, old content kept in a file, error part-way", true, false, 400000, EIO, 1000},
      {"replace, I/O error at once", false, false, 0, EIO},
      {"replace, I/O error part-way", false, false, 500000, EIO},
      {"replace, disk full part-way (then in place, also full)", false, false, 500000, ENOSPC},
      {"replace with a named file, error part-way", false, true, 300000, EIO},
      {"in place, error after the headers", true, false, 54, EIO},
      {"in place, error before the last byte", true, false, 750053, EIO},
      {"in place, quota part-way", true, false, 100000, EDQUOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("old.bmp");
    Put(path, std::string(kOld) + std::string(800000, 'z'));  // longer than the new content
    if (c.hard_linked) {
      ASSERT_EQ(link(path.c_str(), Path("second").c_str()), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::set<std::string> tree = ListTree(dir_);

    WriterSeams seams;
    seams.write = FailingWrite{c.budget, c.error};
    seams.named_temporary = c.named_temporary;
    seams.memory_backup_limit = c.memory_backup_limit;
    const Result result = Write(As::kRoot, path, PipeWait::kFailAtOnce, seams);

    EXPECT_EQ(result.kind, Result::kWriteError) << result.message;
    EXPECT_EQ(result.message, "ストリームへの書き込みエラー");
    EXPECT_TRUE(SameBytes(Read(path), std::string(kOld) + std::string(800000, 'z')));
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ListTree(dir_), tree);
    unlink(path.c_str());
    unlink(Path("second").c_str());
  }
}

TEST_F(WriterTest, PartialWritesAreContinuedOnEveryRoute) {
  // Stores at most 4093 bytes a call: the content must still arrive whole.
  const WriteFunction pieces = [](int fd, const void* data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 4093));
  };
  for (const bool hard_linked : {false, true}) {
    for (const bool named : {false, true}) {
      const std::string path = Path("pieces.bmp");
      Put(path, kOld);
      if (hard_linked) {
      ASSERT_EQ(link(path.c_str(), Path("second").c_str()), 0);
    }
      const Result result = Write(As::kRoot, path, PipeWait::kFailAtOnce, {pieces, named});
      EXPECT_EQ(result.kind, Result::kWritten) << result.message;
      EXPECT_TRUE(SameBytes(Read(path), AsString(New()))) << hard_linked << named;
      EXPECT_EQ(Read(Path("new.bmp")), std::nullopt);
      const Result created =
          Write(As::kRoot, Path("new.bmp"), PipeWait::kFailAtOnce, {pieces, named});
      EXPECT_EQ(created.kind, Result::kWritten) << created.message;
      EXPECT_TRUE(SameBytes(Read(Path("new.bmp")), AsString(New()))) << hard_linked << named;
      std::set<std::string> expected{"new.bmp", "pieces.bmp"};
      if (hard_linked) expected.insert("second");
      EXPECT_EQ(ListTree(dir_), expected);
      unlink(path.c_str());
      unlink(Path("second").c_str());
      unlink(Path("new.bmp").c_str());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A full file system

// Gives a folder on a small file system of `size` bytes: a tmpfs when this process may mount
// one, otherwise empty (the caller then limits the file size instead).
std::string SmallFileSystem(WriterTest& t, const std::string& folder, const char* size) {
  if (geteuid() != 0 || mkdir(folder.c_str(), 0755) != 0) return {};
  const std::string options = std::string("size=") + size;
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return {};
  t.Mounted(folder);
  return folder;
}

// A small tmpfs where this process may mount one; and always a file size limit below the
// content's size, which fails the same way.
TEST_F(WriterTest, AFullFileSystemFailsBeforeAnyByteChangesOnBothRoutes) {
  const std::string small = SmallFileSystem(*this, Path("small"), "256k");
  if (small.empty()) std::cout << "[ NOTE ] cannot mount a small tmpfs here: size limit only\n";
  const std::string limited = Path("limited");
  ASSERT_EQ(mkdir(limited.c_str(), 0755), 0);
  for (const std::string& folder : {small, limited}) {
    if (folder.empty()) continue;
    for (const bool hard_linked : {false, true}) {
      SCOPED_TRACE(folder + (hard_linked ? ", in place" : ", replace"));
      const std::string path = folder + "/old.bmp";
      Put(path, kOld);
      if (hard_linked) {
        ASSERT_EQ(link(path.c_str(), (folder + "/second").c_str()), 0);
      }
      struct stat before;
      ASSERT_EQ(stat(path.c_str(), &before), 0);
      const std::set<std::string> tree = ListTree(dir_);

      const Result result = InChild(As::kRoot, [&] {
        if (folder == limited) {
          const rlimit limit{256 * 1024, 256 * 1024};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
        }
        // SIGXFSZ keeps its default action: the writer must not die. No byte may be written
        // before the lack of room shows.
        WriteFileWithSeams(path, New(), PipeWait::kFailAtOnce,
                         {[](int, const void*, std::size_t) -> ssize_t { _exit(9); }});
      });

      EXPECT_EQ(result.kind, Result::kWriteError) << result.message;
      EXPECT_EQ(Read(path), kOld);
      struct stat after;
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(ListTree(dir_), tree);
      unlink(path.c_str());
      unlink((folder + "/second").c_str());
    }
  }
}

TEST_F(WriterTest, ADiskWithRoomForOneCopyIsWrittenInPlace) {
  const std::string folder = SmallFileSystem(*this, Path("small"), "1m");
  if (folder.empty()) GTEST_SKIP() << "skipped: cannot mount a small tmpfs here";
  const std::string path = folder + "/old.bmp";
  Put(path, std::string(New().size(), 'o'));
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  const Result result = Write(As::kRoot, path);

  EXPECT_EQ(result.kind, Result::kWritten) << result.message;
  EXPECT_TRUE(SameBytes(Read(path), AsString(New())));
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ListTree(folder), std::set<std::string>{"old.bmp"});
}

}  // namespace
}  // namespace gratings
