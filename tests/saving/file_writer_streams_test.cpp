// WriteFile on streams: pipes reached by a name, standard output redirected to a file, named
// pipes with and without a reader, a reader that goes away.
#include "writer_test_harness.h"

#include <future>

namespace gratings {
namespace {

// ---------------------------------------------------------------------------------------------
// Streams: pipes and standard output

// Reads everything from `fd` until every writer has closed it, bounded in time.
std::string ReadAllBounded(int fd) {
  std::string content;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) break;
    content.append(buffer, n);
  }
  return content;
}

TEST(FileWriterStreamTest, WritesIntoAPipeReachedThroughADescriptorPath) {
  for (const auto& [child_fd, path] : std::vector<std::pair<int, std::string>>{
           {1, "/dev/stdout"}, {100, "/dev/fd/100"}, {1, "/proc/self/fd/1"}}) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const Child child = StartChild(As::kRoot, [&, child_fd = child_fd, path = path] {
      // Number 100 is above every descriptor the test has open (the report pipe's included).
      if (dup2(p[1], child_fd) < 0) throw std::runtime_error("dup2");
      close(p[0]);
      close(p[1]);
      WriteFile(path, New());
    });
    close(p[1]);
    const std::string content = ReadAllBounded(p[0]);
    close(p[0]);
    const Result result = FinishChild(child);
    EXPECT_EQ(result.kind, Result::kWritten) << path << ": " << result.message;
    EXPECT_TRUE(SameBytes(content, AsString(New()))) << path;
  }
}

class FileWriterOutputFileTest : public WriterTest {};

// `{ echo header; writer -o /dev/stdout; } > f` keeps the header: the content goes after it,
// through standard output, and nothing is cut or replaced.
TEST_F(FileWriterOutputFileTest, StandardOutputRedirectedToAFileKeepsItsEarlierContent) {
  struct Case {
    const char* path;
    int open_flags;
  };
  for (const Case& c : {Case{"/dev/stdout", O_TRUNC}, Case{"/proc/self/fd/1", O_TRUNC},
                        Case{"/dev/fd/1", O_APPEND}}) {
    const std::string file = Path("out");
    Put(file, "stale content that the redirect removes or keeps\n");
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const Result result = InChild(As::kRoot, [&] {
      const int fd = open(file.c_str(), O_WRONLY | c.open_flags);
      if (fd < 0 || dup2(fd, 1) < 0) throw std::runtime_error("redirect");
      if (write(1, "header\n", 7) != 7) throw std::runtime_error("header");
      WriteFile(c.path, New());
      if (write(1, "footer\n", 7) != 7) throw std::runtime_error("footer");
    });
    EXPECT_EQ(result.kind, Result::kWritten) << c.path << ": " << result.message;
    const std::string earlier = c.open_flags == O_APPEND
                                    ? "stale content that the redirect removes or keeps\nheader\n"
                                    : "header\n";
    EXPECT_TRUE(SameBytes(Read(file), earlier + AsString(New()) + "footer\n")) << c.path;
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.path;
    EXPECT_EQ(ListTree(dir_), std::set<std::string>{"out"}) << c.path;
  }
}

TEST_F(FileWriterOutputFileTest, ANamedPipeWithNoReaderFailsAtOnceOrWaitsForOne) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

  // The window's way: an error naming the pipe, at once (a hang is reported as such).
  const Result at_once = Write(As::kRoot, fifo, PipeWait::kFailAtOnce);
  EXPECT_EQ(at_once.kind, Result::kCreateError) << at_once.message;
  EXPECT_EQ(at_once.message, CreateErrorText(fifo));

  // The renderer's way: waits until a reader comes, then writes everything to it.
  const Child child = StartChild(As::kRoot, [&] {
    WriteFileWithSeams(fifo, New(), PipeWait::kWaitForReader, {});
  });
  // A reader that opens without waiting, so that the test never hangs on the open.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string content = ReadAllBounded(fd);
  close(fd);
  const Result waited = FinishChild(child);
  EXPECT_EQ(waited.kind, Result::kWritten) << waited.message;
  EXPECT_TRUE(SameBytes(content, AsString(New())));
  EXPECT_EQ(ListTree(dir_), std::set<std::string>{"fifo"});
}

// A cancel ends the wait for a named pipe's reader: nothing is opened, written or left.
TEST_F(FileWriterOutputFileTest, ACancelEndsTheWaitForAPipesReader) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<bool> cancel{false};
  WriteLimits limits;
  limits.cancel = &cancel;
  auto waiting = std::async(std::launch::async, [&]() -> int {
    try {
      WriteFile(fifo, New(), PipeWait::kWaitForReader, nullptr, limits);
    } catch (const EFCreateError& e) {
      return e.ErrorNumber();
    }
    return 0;
  });
  // Still waiting: no reader came, so the save cannot have ended.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  cancel = true;
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), ECANCELED);
  EXPECT_EQ(ListTree(dir_), std::set<std::string>{"fifo"});
  // A reader now finds no writer: nothing is left holding the pipe.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char byte;
  EXPECT_EQ(read(fd, &byte, 1), 0);
  close(fd);
}

TEST_F(FileWriterOutputFileTest, AReaderThatGoesAwayIsAWriteErrorNotTheEndOfTheProcess) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const Child child = StartChild(As::kRoot, [&] {
    close(p[0]);
    WriteFile("/dev/fd/" + std::to_string(p[1]), New());
  });
  close(p[1]);
  // One read, then the read end closes: the rest of the content has nowhere to go.
  char buffer[100];
  pollfd poll_fd{p[0], POLLIN, 0};
  poll(&poll_fd, 1, 60000);
  EXPECT_GT(read(p[0], buffer, sizeof buffer), 0);
  close(p[0]);
  const Result result = FinishChild(child);
  EXPECT_EQ(result.kind, Result::kWriteError) << result.message;
}

}  // namespace
}  // namespace gratings
