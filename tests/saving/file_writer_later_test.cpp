// Replacements made later (WriteFile with a PendingReplacement): until it is committed the old
// file is under its name, whole; dropped, it leaves nothing behind; committed, the name holds
// the whole new file with the old one's mode; and a name that leads elsewhere meanwhile is
// left alone. Paths longer than the kernel opens are refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "saving/file_writer.h"
#include "support/test_files.h"

namespace gratings {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::unique_ptr<PendingReplacement> WriteLater(const std::string& path, const std::string& text) {
  std::unique_ptr<PendingReplacement> pending;
  WriteFile(path, Bytes(text), PipeWait::kFailAtOnce, nullptr, {},
            Durability::kLaterForNewFiles, &pending);
  return pending;
}

TEST(FileWriterLaterTest, AReplacementIsMadeOnlyWhenCommitted) {
  TempFolder folder;
  const std::string path = folder.Full("f.png");
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  // Dropped: the old file stays, nothing else is there.
  std::unique_ptr<PendingReplacement> pending = WriteLater(path, "new one");
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(ReadWholeFile(path), "old");
  pending.reset();
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(NamesInFolder(folder.Path()), (std::set<std::string>{"f.png"}));

  // Committed: the new content, the old mode, nothing else.
  pending = WriteLater(path, "new one");
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(pending->Commit(), 0);
  EXPECT_EQ(ReadWholeFile(path), "new one");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesInFolder(folder.Path()), (std::set<std::string>{"f.png"}));

  // A new file is not pending: it is there at once.
  pending = WriteLater(folder.Full("g.png"), "fresh");
  EXPECT_EQ(pending, nullptr);
  EXPECT_EQ(ReadWholeFile(folder.Full("g.png")), "fresh");
}

TEST(FileWriterLaterTest, ANameThatLeadsElsewhereMeanwhileIsLeftAlone) {
  TempFolder folder;
  const std::string path = folder.Full("f.png");
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  std::unique_ptr<PendingReplacement> pending = WriteLater(path, "new");
  ASSERT_NE(pending, nullptr);
  // Moved away (so that its inode is not given to the next file) and another file put there.
  ASSERT_EQ(rename(path.c_str(), folder.Full("moved").c_str()), 0);
  ASSERT_TRUE(WriteWholeFile(path, "someone else's"));
  EXPECT_EQ(pending->Commit(), ESTALE);
  EXPECT_EQ(ReadWholeFile(path), "someone else's");
  EXPECT_EQ(ReadWholeFile(folder.Full("moved")), "old");
}

// The kernel opens no path of PATH_MAX bytes (its bound counts the closing NUL): such a path
// is refused before anything is made, though its folder and its name would each open.
TEST(FileWriterLaterTest, APathOfPathMaxBytesIsRefused) {
  TempFolder folder;
  std::string path = folder.Path() + "/";
  while (path.size() + 255 < PATH_MAX) {
    path += std::string(200, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    path += "/";
  }
  const std::string longest = path + std::string(PATH_MAX - 1 - path.size(), 'f');
  WriteFile(longest, Bytes("x"));
  EXPECT_EQ(ReadWholeFile(longest), "x");
  const std::string too_long = longest + "g";
  EXPECT_THROW(WriteFile(too_long, Bytes("x")), EFCreateError);
  errno = 0;
  EXPECT_EQ(access(too_long.c_str(), F_OK), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
}  // namespace gratings
