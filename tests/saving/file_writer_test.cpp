// WriteFile against real files: a table of situations, each run in a child process (as root or
// as an unprivileged user), checking the target's bytes, owner, group, mode, inode and link
// count, that nothing else appeared or went, and the error. Then streams (pipes, standard
// output), failures part-way, a full file system, and kills at random moments.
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
namespace {

// Users for the rows that need two people: the unprivileged writer and another file owner.
constexpr uid_t kWriterUid = 65534;
constexpr gid_t kWriterGid = 65534;
constexpr uid_t kOtherUid = 4242;
constexpr gid_t kSharedGid = 4243;  // the other user's group, which the writer belongs to

constexpr char kOld[] = "the previous picture";

std::vector<std::uint8_t> NewContent() {
  std::vector<std::uint8_t> bytes(750054);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  return bytes;
}

const std::vector<std::uint8_t>& New() {
  static const std::vector<std::uint8_t> bytes = NewContent();
  return bytes;
}

std::string AsString(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Compares contents without printing hundreds of kilobytes when they differ.
testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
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

std::optional<std::string> Read(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, n);
  close(fd);
  return content;
}

void Put(const std::string& path, const std::string& content, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

// Every name below `root`, with its path relative to it.
void ListTree(const std::string& root, const std::string& prefix, std::set<std::string>& names) {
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

std::set<std::string> ListTree(const std::string& root) {
  std::set<std::string> names;
  ListTree(root, "", names);
  return names;
}

// What a write did, as seen from outside the process that made it.
struct Result {
  enum Kind { kWritten, kCreateError, kWriteError, kOtherError, kCrashed, kHung } kind;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, Result::Kind kind) {
  static const char* const kNames[] = {"written",     "EFCreateError", "EWriteError",
                                       "other error", "crashed",       "hung"};
  return out << kNames[kind];
}

enum class As { kRoot, kWriter };

// Waits (bounded) for the child `pid`; kills it when it takes too long.
bool WaitBounded(pid_t pid, int& status, std::chrono::seconds limit) {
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

Child StartChild(As as, const std::function<void()>& body) {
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
Result FinishChild(const Child& child, std::chrono::seconds limit = std::chrono::seconds(60)) {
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

Result InChild(As as, const std::function<void()>& body) {
  return FinishChild(StartChild(as, body));
}

Result Write(As as, const std::string& path, PipeWait pipe = PipeWait::kFailAtOnce,
             const WriterSeams& seams = {}) {
  return InChild(as, [&] { WriteFileWithSeams(path, New(), pipe, seams); });
}

std::string CreateErrorText(const std::string& path) {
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

// ---------------------------------------------------------------------------------------------
// The table

// How the target must look afterwards.
enum class Expect {
  kCreated,     // a new file with the new content, owned by the writer, mode 0644
  kReplaced,    // the new content in a new inode, with the old owner, group and mode
  kInPlace,     // the new content in the same inode, owner, group, mode and links
  kCreateError, // EFCreateError naming the path; the target as it was
  kWriteError,  // EWriteError; the target as it was
};

struct Situation {
  const char* name;
  As as;
  Expect expect;
  // Makes the folder's content; gives the path to write and sets the file to check (the
  // target itself when left empty) and the names the write adds to the tree.
  std::function<std::string(WriterTest& t, std::string& check, std::set<std::string>& added)>
      prepare;
  // Extra checks on the written file.
  std::function<void(const std::string& check)> verify = {};
  bool needs_root = false;  // changes owners or mounts
  // Why the row cannot run on this machine, or empty.
  std::function<std::string()> unavailable = {};
};

void PrintTo(const Situation& s, std::ostream* out) { *out << s.name; }

class FileWriterTableTest : public WriterTest,
                            public testing::WithParamInterface<Situation> {};

std::string Own(WriterTest& t, const std::string& name, mode_t mode = 0644) {
  const std::string path = t.Path(name);
  Put(path, kOld, mode);
  return path;
}

void Chown(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path << ": " << std::strerror(errno);
}

std::string XattrValue(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none: ") + std::strerror(errno) + ">" : std::string(value, n);
}

// A POSIX access ACL in the kernel's format: the owner rw, user kOtherUid rw, the group r, a
// mask rw, others r.
std::string AccessAcl() {
  std::string acl;
  auto put32 = [&acl](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    put32(id);
  };
  put32(2);  // version
  entry(0x01, 6, 0xffffffff);  // owner
  entry(0x02, 6, kOtherUid);   // a named user
  entry(0x04, 4, 0xffffffff);  // owning group
  entry(0x10, 6, 0xffffffff);  // mask
  entry(0x20, 4, 0xffffffff);  // others
  return acl;
}

const Situation kSituations[] = {
    {"NewFile", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       added = {"new.bmp"};
       return t.Path("new.bmp");
     }},
    {"OwnFile", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "own.bmp", 0640); }},
    {"OwnFileAsUnprivilegedUser", As::kWriter, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string folder = t.Path("mine");
       EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
       Chown(folder, kWriterUid, kWriterGid);
       const std::string path = Own(t, "mine/own.bmp", 0600);
       Chown(path, kWriterUid, kSharedGid);  // a group of the writer's other than its own
       return path;
     },
     {}, true},
    {"AnotherUsersGroupWritableFile", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string folder = t.Path("shared");
       EXPECT_EQ(mkdir(folder.c_str(), 02775), 0);
       Chown(folder, kOtherUid, kSharedGid);
       EXPECT_EQ(chmod(folder.c_str(), 02775), 0);
       const std::string path = Own(t, "shared/theirs.bmp", 0664);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"AnotherUsersFileSavedByRoot", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "theirs.bmp", 0664);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"HardLinkedFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "linked.bmp");
       EXPECT_EQ(link(path.c_str(), t.Path("other-name").c_str()),
                 0);
       return path;
     },
     [](const std::string& check) {
       EXPECT_TRUE(SameBytes(Read(check.substr(0, check.rfind('/')) + "/other-name"), AsString(New())));
     }},
    {"FileWithAnExtendedAttribute", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "tagged.bmp");
       if (setxattr(path.c_str(), "user.origin", "lab 3", 5, 0) != 0) {
         ADD_FAILURE() << "no user attributes here: " << std::strerror(errno);
       }
       return path;
     },
     [](const std::string& check) { EXPECT_EQ(XattrValue(check, "user.origin"), "lab 3"); }},
    {"FileWithAnAcl", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "acl.bmp", 0664);
       const std::string acl = AccessAcl();
       if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
         ADD_FAILURE() << "no ACLs here: " << std::strerror(errno);
       }
       return path;
     },
     [](const std::string& check) {
       EXPECT_EQ(XattrValue(check, "system.posix_acl_access"), AccessAcl());
     }},
    {"WritableFileInAReadOnlyFolder", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string folder = t.Path("locked");
       EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);  // root's: the writer may not create files
       const std::string path = Own(t, "locked/mine.bmp", 0644);
       Chown(path, kWriterUid, kWriterGid);
       return path;
     },
     {}, true},
    {"AnotherUsersFileInAStickyFolder", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string folder = t.Path("sticky");
       EXPECT_EQ(mkdir(folder.c_str(), 01777), 0);
       EXPECT_EQ(chmod(folder.c_str(), 01777), 0);
       const std::string path = Own(t, "sticky/theirs.bmp", 0666);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"ReadOnlyFile", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "ro.bmp", 0444); }},
    {"ReadOnlyFileOfTheUnprivilegedUser", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "ro.bmp", 0444);
       Chown(path, kWriterUid, kWriterGid);
       return path;
     },
     {}, true},
    {"MissingFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       return t.Path("missing/a.bmp");
     }},
    {"NewFileInAFolderThatForbidsIt", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       EXPECT_EQ(mkdir(t.Path("roots").c_str(), 0755), 0);
       return t.Path("roots/a.bmp");
     },
     {}, true},
    {"EmptyName", As::kRoot, Expect::kCreateError,
     [](WriterTest&, std::string&, std::set<std::string>&) { return std::string(); }},
    {"DotDotAfterAMissingFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       return t.dir_ + "//missing/../a.bmp";
     }},
    {"AFoldersName", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = t.Path("folder");
       EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
       return path;
     }},
    {"ANameEndingInASlash", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       return t.Path("new/");
     }},
    {"AFileUsedAsAFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "plain") + "/a.bmp"; }},
    {"SymlinkToAFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       WriterTest& f = t;
       EXPECT_EQ(mkdir(f.Path("real").c_str(), 0755), 0);
       check = Own(t, "real/picture.bmp");
       EXPECT_EQ(symlink("real/picture.bmp", f.Path("link.bmp").c_str()), 0);
       return f.Path("link.bmp");
     }},
    {"ChainOfSymlinks", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       WriterTest& f = t;
       check = Own(t, "target.bmp");
       EXPECT_EQ(symlink("target.bmp", f.Path("l2").c_str()), 0);
       EXPECT_EQ(symlink(f.Path("l2").c_str(), f.Path("l1").c_str()), 0);
       return f.Path("l1");
     }},
    {"DanglingSymlink", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string& check, std::set<std::string>& added) {
       WriterTest& f = t;
       EXPECT_EQ(symlink("made-through-link.bmp", f.Path("dangling").c_str()), 0);
       check = f.Path("made-through-link.bmp");
       added = {"made-through-link.bmp"};
       return f.Path("dangling");
     }},
    {"SymlinkLoop", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       EXPECT_EQ(symlink("loop-b", f.Path("loop-a").c_str()), 0);
       EXPECT_EQ(symlink("loop-a", f.Path("loop-b").c_str()), 0);
       return f.Path("loop-a");
     }},
    {"NonUtf8NamesOfFileAndFolder", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       WriterTest& f = t;
       EXPECT_EQ(mkdir(f.Path("d\xfe").c_str(), 0755), 0);
       added = {"d\xfe/a\xff.bmp"};
       return f.Path("d\xfe/a\xff.bmp");
     }},
    {"NonUtf8NameOfAnExistingFile", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "b\xff\xfe.bmp"); }},
    {"PathOf4090Bytes", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       WriterTest& f = t;
       std::string relative;
       const std::string part(200, 'p');
       while (f.dir_.size() + 1 + relative.size() + part.size() + 1 + 40 < 4090) {
         relative += (relative.empty() ? "" : "/") + part;
         EXPECT_EQ(mkdir(f.Path(relative).c_str(), 0755), 0);
       }
       const std::size_t name_size = 4090 - (f.dir_.size() + 1 + relative.size() + 1);
       const std::string path = f.Path(relative + "/" + std::string(name_size, 'n'));
       EXPECT_EQ(path.size(), 4090u);
       added = {relative + "/" + std::string(name_size, 'n')};
       return path;
     }},
    {"ExistingFileAtAPathOf4090Bytes", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       std::string relative;
       const std::string part(250, 'q');
       while (f.dir_.size() + 1 + relative.size() + part.size() + 1 + 40 < 4090) {
         relative += (relative.empty() ? "" : "/") + part;
         EXPECT_EQ(mkdir(f.Path(relative).c_str(), 0755), 0);
       }
       const std::size_t name_size = 4090 - (f.dir_.size() + 1 + relative.size() + 1);
       const std::string path = f.Path(relative + "/" + std::string(name_size, 'e'));
       EXPECT_EQ(path.size(), 4090u);
       // Too long for open(2) from the root: written through the last folder.
       const int dir = open(f.Path(relative).c_str(), O_PATH | O_DIRECTORY);
       const int fd = openat(dir, std::string(name_size, 'e').c_str(), O_WRONLY | O_CREAT, 0644);
       EXPECT_EQ(write(fd, kOld, sizeof kOld - 1), static_cast<ssize_t>(sizeof kOld - 1));
       close(fd);
       close(dir);
       return path;
     }},
    {"DevNull", As::kRoot, Expect::kInPlace,
     [](WriterTest&, std::string&, std::set<std::string>&) { return std::string("/dev/null"); },
     [](const std::string& check) {
       struct stat st;
       ASSERT_EQ(stat(check.c_str(), &st), 0);
       EXPECT_TRUE(S_ISCHR(st.st_mode));
     }},
    {"LinkThatTheKernelRefusesToFollow", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       // Another user's link in a sticky world-writable folder that neither of them owns.
       EXPECT_EQ(mkdir(t.Path("public").c_str(), 01777), 0);
       EXPECT_EQ(chmod(t.Path("public").c_str(), 01777), 0);
       check = Own(t, "public/mine.bmp", 0666);
       Chown(check, kWriterUid, kWriterGid);
       EXPECT_EQ(symlink("mine.bmp", t.Path("public/planted").c_str()), 0);
       Chown(t.Path("public/planted"), kOtherUid, kSharedGid);
       return t.Path("public/planted");
     },
     {}, true,
     [] {
       const std::optional<std::string> setting = Read("/proc/sys/fs/protected_symlinks");
       return setting && setting->rfind("1", 0) == 0
                  ? std::string()
                  : std::string("fs.protected_symlinks is off on this machine");
     }},
    {"BindMountedFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       const std::string source = Own(t, "source.bmp");
       const std::string path = Own(t, "mounted.bmp");
       if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
         ADD_FAILURE() << "cannot bind-mount: " << std::strerror(errno);
       } else {
         f.Mounted(path);
       }
       return path;
     },
     {}, true},
};

TEST_P(FileWriterTableTest, WritesOrFailsKeepingWhatWasThere) {
  const Situation& s = GetParam();
  if ((s.needs_root || s.as == As::kWriter) && geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root (to change owners, switch users or mount)";
  }
  if (s.unavailable) {
    const std::string reason = s.unavailable();
    if (!reason.empty()) GTEST_SKIP() << "skipped: " << reason;
  }
  std::string check;
  std::set<std::string> added;
  const std::string path = s.prepare(*this, check, added);
  if (HasFailure()) return;
  if (check.empty()) check = path;
  const bool outside = path.rfind(dir_, 0) != 0;

  struct stat before {};
  const bool existed = stat(check.c_str(), &before) == 0;
  const std::optional<std::string> old_content = outside ? std::nullopt : Read(check);
  std::set<std::string> tree = ListTree(dir_);

  const Result result = Write(s.as, path);

  switch (s.expect) {
    case Expect::kCreated:
    case Expect::kReplaced:
    case Expect::kInPlace:
      ASSERT_EQ(result.kind, Result::kWritten) << result.message;
      if (!outside) {
        EXPECT_TRUE(SameBytes(Read(check), AsString(New())));
      }
      break;
    case Expect::kCreateError:
      EXPECT_EQ(result.kind, Result::kCreateError) << result.message;
      EXPECT_EQ(result.message, CreateErrorText(path));
      break;
    case Expect::kWriteError:
      EXPECT_EQ(result.kind, Result::kWriteError) << result.message;
      break;
  }
  if (s.expect == Expect::kCreateError || s.expect == Expect::kWriteError) {
    EXPECT_TRUE(SameBytes(Read(check), old_content));
    added.clear();
  }

  struct stat after {};
  const bool exists = stat(check.c_str(), &after) == 0;
  if (s.expect == Expect::kCreated) {
    ASSERT_FALSE(existed);
    ASSERT_TRUE(exists);
    EXPECT_EQ(after.st_uid, s.as == As::kRoot ? 0u : kWriterUid);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(after.st_nlink, 1u);
  } else if (existed) {
    ASSERT_TRUE(exists);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (s.expect == Expect::kReplaced) {
      EXPECT_NE(after.st_ino, before.st_ino) << "expected a new file renamed over the old";
    } else {
      EXPECT_EQ(after.st_ino, before.st_ino) << "expected the same file, written in place";
    }
  } else {
    EXPECT_FALSE(exists);
  }

  tree.insert(added.begin(), added.end());
  EXPECT_EQ(ListTree(dir_), tree);
  if (s.verify && !HasFailure()) s.verify(check);
}

INSTANTIATE_TEST_SUITE_P(Situations, FileWriterTableTest, testing::ValuesIn(kSituations),
                         [](const testing::TestParamInfo<Situation>& info) {
                           return std::string(info.param.name);
                         });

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

namespace gratings {
namespace {

// ---------------------------------------------------------------------------------------------
// One file, one save at a time

FileId IdOfPath(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_dev, st.st_ino};
}

// Two threads save different contents to one file through two names at the same moment: the
// file ends as one content or the other, never both glued together, on every route.
TEST_F(WriterTest, TwoSavesOfOneFileThroughTwoNamesNeverMix) {
  ASSERT_EQ(mkdir(Path("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("b").c_str(), 0755), 0);
  const std::vector<std::uint8_t> first(300000, 'a'), second(500000, 'b');
  enum class Start { kNoFile, kOneLink, kTwoLinks };
  for (const Start start : {Start::kNoFile, Start::kOneLink, Start::kTwoLinks}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(static_cast<int>(start) * 1000 + round);
      const std::string target = Path("same");
      unlink(target.c_str());
      unlink(Path("link").c_str());
      if (start != Start::kNoFile) Put(target, "old content");
      if (start == Start::kTwoLinks) {
        ASSERT_EQ(link(target.c_str(), Path("link").c_str()), 0);
      }
      std::atomic<int> ready{0};
      auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        ++ready;
        while (ready.load() < 2) {
        }
        try {
          WriteFile(name, bytes);
        } catch (const Exception& e) {
          ADD_FAILURE() << e.Message();
        }
      };
      std::thread one(save, Path("a/../same"), std::cref(first));
      std::thread two(save, Path("b/../same"), std::cref(second));
      one.join();
      two.join();
      const std::string result = Read(target).value_or("<none>");
      EXPECT_TRUE(result == AsString(first) || result == AsString(second))
          << result.size() << " bytes";
      std::set<std::string> names{"a", "b", "same"};
      if (start == Start::kTwoLinks) names.insert("link");
      EXPECT_EQ(ListTree(dir_), names);
    }
  }
}

// Claims that refuse a file asked for a second time, as a stimulus set's do.
class OnceOnly : public WriteClaims {
 public:
  void Claim(const FileId& id) override {
    std::lock_guard lock(mutex_);
    if (!claimed_.insert(id).second) throw Exception("written already");
  }
  void Unclaim(const FileId& id) override {
    std::lock_guard lock(mutex_);
    claimed_.erase(id);
  }
  bool Has(const FileId& id) {
    std::lock_guard lock(mutex_);
    return claimed_.contains(id);
  }

 private:
  std::mutex mutex_;
  std::set<FileId> claimed_;
};

// The claim comes before any byte changes, for a new file and for each way an existing one is
// written, whatever name reaches the file; a refused claim changes nothing.
TEST_F(WriterTest, ClaimsAreAskedForTheFileItselfBeforeAnythingChanges) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  OnceOnly claims;
  const std::vector<std::uint8_t> first(1000, '1'), second(2000, '2');

  WriteFile(Path("new"), first, PipeWait::kFailAtOnce, &claims);
  EXPECT_TRUE(claims.Has(IdOfPath(Path("new"))));

  Put(Path("replaced"), "old");  // one link: replaced by a renamed new file
  WriteFile(Path("replaced"), first, PipeWait::kFailAtOnce, &claims);
  EXPECT_TRUE(claims.Has(IdOfPath(Path("replaced"))));

  Put(Path("linked"), "old");  // two links: written in place
  ASSERT_EQ(link(Path("linked").c_str(), Path("other-link").c_str()), 0);
  WriteFile(Path("linked"), first, PipeWait::kFailAtOnce, &claims);
  EXPECT_TRUE(claims.Has(IdOfPath(Path("linked"))));

  ASSERT_EQ(symlink("../new", Path("sub/to-new").c_str()), 0);
  for (const std::string name : {"sub/../new", "sub/to-new", "replaced", "other-link"}) {
    SCOPED_TRACE(name);
    try {
      WriteFile(Path(name), second, PipeWait::kFailAtOnce, &claims);
      ADD_FAILURE() << "written twice";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "written already");
    }
    EXPECT_TRUE(SameBytes(Read(Path(name)), AsString(first)));
  }

  // A claim refused for a new file leaves no name behind, not even a temporary one.
  class Never : public WriteClaims {
    void Claim(const FileId&) override { throw Exception("no"); }
    void Unclaim(const FileId&) override { ADD_FAILURE() << "unclaimed what it never claimed"; }
  } never;
  for (const bool named : {false, true}) {
    WriterSeams seams;
    seams.named_temporary = named;
    EXPECT_THROW(WriteFileWithSeams(Path("refused"), first, PipeWait::kFailAtOnce, seams, &never),
                 Exception);
  }
  EXPECT_EQ(ListTree(dir_), (std::set<std::string>{"linked", "new", "other-link", "replaced",
                                                   "sub", "sub/to-new"}));
}

}  // namespace
}  // namespace gratings
