// WriteFile killed at random moments, on one thread and on several: the target is old or new
// and nothing else is left.
#include "writer_test_harness.h"

namespace gratings {
namespace {

// ---------------------------------------------------------------------------------------------
// Kills at random moments

// A write(2) stand-in that stores 8 KiB a call and pauses after each, so that a save takes
// long enough to be interrupted anywhere.
ssize_t SlowWrite(int fd, const void* data, std::size_t size) {
  const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 8192));
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return n;
}

TEST_F(WriterTest, AKillAtAnyMomentLeavesTheTargetOldOrNewAndNothingElse) {
  struct Case {
    const char* what;
    int signal;
    bool new_file;     // the target does not exist before the save
    bool hard_linked;  // written in place
    bool named_temporary;
    std::size_t memory_backup_limit = std::size_t{64} << 20;
  };
  const Case cases[] = {
      {"SIGTERM while replacing", SIGTERM, false, false, false},
      {"SIGKILL while creating", SIGKILL, true, false, false},
      {"SIGTERM while replacing through a named file", SIGTERM, false, false, true},
      {"SIGINT while creating through a named file", SIGINT, true, false, true},
      {"SIGHUP while writing in place", SIGHUP, false, true, false},
      {"SIGTERM while writing in place", SIGTERM, false, true, false},
      {"SIGINT while writing in place, old content kept in a file", SIGINT, false, true, false,
       1000},
  };
  const std::string old_content = std::string(kOld) + std::string(900000, 'z');
  std::mt19937 rng(20261216);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("target.bmp");
    std::uniform_int_distribution<int> delay_us(0, 60000);
    int interrupted = 0;
    for (int round = 0; round < 25; ++round) {
      if (!c.new_file) Put(path, old_content);
      if (c.hard_linked) {
      ASSERT_EQ(link(path.c_str(), Path("second").c_str()), 0);
    }
      const pid_t pid = fork();
      if (pid == 0) {
        try {
          WriteFileWithSeams(path, New(), PipeWait::kFailAtOnce,
                           {SlowWrite, c.named_temporary, c.memory_backup_limit});
        } catch (...) {
          _exit(1);
        }
        _exit(0);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
      kill(pid, c.signal);
      int status = 0;
      ASSERT_TRUE(WaitBounded(pid, status, std::chrono::seconds(60)));
      if (WIFSIGNALED(status)) {
        ++interrupted;
        EXPECT_EQ(WTERMSIG(status), c.signal);
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
      }

      const std::optional<std::string> content = Read(path);
      if (c.new_file) {
        EXPECT_TRUE(!content || *content == AsString(New())) << "round " << round;
      } else {
        EXPECT_TRUE(content == old_content || content == AsString(New())) << "round " << round;
      }
      std::set<std::string> expected;
      if (content) expected.insert("target.bmp");
      if (c.hard_linked) expected.insert("second");
      EXPECT_EQ(ListTree(dir_), expected) << "round " << round;
      unlink(path.c_str());
      unlink(Path("second").c_str());
    }
    // Most kills land in the middle of a save, which takes about 20 ms here.
    EXPECT_GT(interrupted, 0);
  }
}


// Saves on several threads at once, as a stimulus set makes them, each with its own route, all
// stopped by one signal while every one of them is writing: each save is undone, whichever
// thread the signal reaches.
TEST_F(WriterTest, AKillDuringSavesOnSeveralThreadsUndoesEachOfThem) {
  struct Target {
    const char* name;
    bool exists;       // the target is there before the save (else the save creates it)
    bool hard_linked;  // so it is written in place
    bool named_temporary;
    bool stuck = false;  // the write stalls after its first chunk, until the signal comes
  };
  const Target targets[] = {
      {"replaced.bmp", true, false, false},
      {"replaced-named.bmp", true, false, true},
      {"in-place.bmp", true, true, false},
      {"stuck-in-place.bmp", true, true, false, true},
      {"created-named.bmp", false, false, true},
  };
  const std::string old_content = std::string(kOld) + std::string(900000, 'z');
  std::mt19937 rng(20261217);
  // Each save pauses 92 times for 200 us, so it lasts well over 18 ms once it writes.
  std::uniform_int_distribution<int> delay_us(0, 15000);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::set<std::string> before;
    for (const Target& t : targets) {
      if (t.exists) Put(Path(t.name), old_content);
      if (t.hard_linked) {
        const std::string second = std::string(t.name) + ".link";
        ASSERT_EQ(link(Path(t.name).c_str(), Path(second).c_str()), 0);
        before.insert(second);
      }
    }
    int writing[2];  // each thread of the child sends a byte here when it starts writing
    ASSERT_EQ(pipe(writing), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(writing[0]);
      std::vector<std::thread> threads;
      for (const Target& t : targets) {
        threads.emplace_back([&, t] {
          bool first = true;
          auto write = [&](int fd, const void* data, std::size_t size) {
            const bool stall = t.stuck && !first;
            if (first && ::write(writing[1], "w", 1) == 1) first = false;
            if (stall) std::this_thread::sleep_for(std::chrono::seconds(60));
            return SlowWrite(fd, data, size);
          };
          try {
            WriteFileWithSeams(Path(t.name), New(), PipeWait::kFailAtOnce,
                             {write, t.named_temporary});
          } catch (...) {
            _exit(1);
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      _exit(0);
    }
    close(writing[1]);
    // Waits until every save is writing (bounded: a child that fails closes the pipe).
    std::size_t started = 0;
    char byte;
    while (started < std::size(targets) && read(writing[0], &byte, 1) == 1) ++started;
    close(writing[0]);
    EXPECT_EQ(started, std::size(targets));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitBounded(pid, status, std::chrono::seconds(60)));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    std::set<std::string> expected = before;
    for (const Target& t : targets) {
      SCOPED_TRACE(t.name);
      const std::optional<std::string> content = Read(Path(t.name));
      if (t.exists) {
        EXPECT_TRUE(content == old_content || content == AsString(New()));
      } else {
        EXPECT_TRUE(!content || *content == AsString(New()));
      }
      if (content) expected.insert(t.name);
    }
    EXPECT_EQ(ListTree(dir_), expected);
    for (const std::string& name : ListTree(dir_)) unlink(Path(name).c_str());
  }
}

}  // namespace
}  // namespace gratings
