// What the file writer's tests share: the users a row needs, the new and old contents, a
// child process that writes as root or as an unprivileged user and reports what happened,
// and a fresh folder for each test.
#ifndef GRATINGS_TESTS_SAVING_WRITER_TEST_HARNESS_H_
#define GRATINGS_TESTS_SAVING_WRITER_TEST_HARNESS_H_

#include "saving/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/errors.h"
#include "support/test_files.h"

namespace gratings {

// Users for the rows that need two people: the unprivileged writer and another file owner.
inline constexpr uid_t kWriterUid = 65534;
inline constexpr gid_t kWriterGid = 65534;
inline constexpr uid_t kOtherUid = 4242;
inline constexpr gid_t kSharedGid = 4243;  // the other user's group, which the writer belongs to

inline constexpr char kOld[] = "the previous picture";

inline std::vector<std::uint8_t> NewContent() {
  std::vector<std::uint8_t> bytes(750054);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  return bytes;
}

inline const std::vector<std::uint8_t>& New() {
  static const std::vector<std::uint8_t> bytes = NewContent();
  return bytes;
}

inline std::string AsString(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Compares contents without printing hundreds of kilobytes when they differ.
inline testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
                                   const std::optional<std::string>& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  if (!actual || !expected) {
    return testing::AssertionFailure() << (actual ? "a file where none was expected" : "no file");
  }
  const auto diff = std::mismatch(actual->begin(), actual->end(), expected->begin(),
                                  expected->end());
  return testing::AssertionFailure()
         << actual->size() << " bytes where " << expected->size()
         << " were expected, first difference at byte " << (diff.first - actual->begin());
}

inline std::optional<std::string> Read(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, n);
  close(fd);
  return content;
}

inline void Put(const std::string& path, const std::string& content, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

// Every name below `root`, with its path relative to it.
inline void ListTree(const std::string& root, const std::string& prefix, std::set<std::string>& names) {
  DIR* dir = opendir((root + "/" + prefix).c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    names.insert(relative);
    if (e->d_type == DT_DIR) ListTree(root, relative, names);
  }
  closedir(dir);
}

inline std::set<std::string> ListTree(const std::string& root) {
  std::set<std::string> names;
  ListTree(root, "", names);
  return names;
}

// What a write did, as seen from outside the process that made it.
struct Result {
  enum Kind { kWritten, kCreateError, kWriteError, kOtherError, kCrashed, kHung } kind;
  std::string message;
};

inline std::ostream& operator<<(std::ostream& out, Result::Kind kind) {
  static const char* const kNames[] = {"written",     "EFCreateError", "EWriteError",
                                       "other error", "crashed",       "hung"};
  return out << kNames[kind];
}

enum class As { kRoot, kWriter };

// Waits (bounded) for the child `pid`; kills it when it takes too long.
inline bool WaitBounded(pid_t pid, int& status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// A child process running `body` as `as` with umask 022. It reports through a pipe: a kind
// byte, then the error's message.
struct Child {
  pid_t pid = -1;
  int report = -1;
};

inline Child StartChild(As as, const std::function<void()>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    umask(022);
    if (as == As::kWriter) {
      const gid_t groups[] = {kSharedGid};
      if (setgroups(1, groups) != 0 || setgid(kWriterGid) != 0 || setuid(kWriterUid) != 0) {
        _exit(3);
      }
    }
    std::string message;
    char kind = Result::kWritten;
    try {
      body();
    } catch (const EFCreateError& e) {
      kind = Result::kCreateError;
      message = e.Message();
    } catch (const EWriteError& e) {
      kind = Result::kWriteError;
      message = e.Message();
    } catch (const std::exception& e) {
      kind = Result::kOtherError;
      message = e.what();
    }
    const std::string out = kind + message;
    if (write(report[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(4);
    _exit(0);
  }
  close(report[1]);
  return {pid, report[0]};
}

// Waits (bounded) for the child and gives what it reported.
inline Result FinishChild(const Child& child, std::chrono::seconds limit = std::chrono::seconds(60)) {
  if (child.pid < 0) return {Result::kCrashed, "fork"};
  int status = 0;
  const bool finished = WaitBounded(child.pid, status, limit);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(child.report, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(child.report);
  if (!finished) return {Result::kHung, ""};
  if (out.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {Result::kCrashed, "status " + std::to_string(status)};
  }
  return {static_cast<Result::Kind>(out[0]), out.substr(1)};
}

inline Result InChild(As as, const std::function<void()>& body) {
  return FinishChild(StartChild(as, body));
}

inline Result Write(As as, const std::string& path, PipeWait pipe = PipeWait::kFailAtOnce,
             const WriterSeams& seams = {}) {
  return InChild(as, [&] { WriteFileWithSeams(path, New(), pipe, seams); });
}

inline std::string CreateErrorText(const std::string& path) {
  return "ファイル " + path + " を作成できません";
}

// A fresh folder below /tmp that the unprivileged writer may enter, removed afterwards with
// whatever a test mounted in it.
class WriterTest : public testing::Test {
 public:
  void SetUp() override {
    folder_.emplace("gratings-writer-test");
    dir_ = folder_->Path();
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
      EXPECT_EQ(umount2(it->c_str(), MNT_DETACH), 0) << *it;
    }
    folder_.reset();  // removed with everything in it, whatever its modes
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Mounted(const std::string& point) { mounts_.push_back(point); }

  std::string dir_;
 private:
  std::optional<TempFolder> folder_;
  std::vector<std::string> mounts_;
};

}  // namespace gratings

#endif  // GRATINGS_TESTS_SAVING_WRITER_TEST_HARNESS_H_
