// CopyAttributes: the target ends with exactly the source's extended attributes and values.
#include "saving/file_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "support/test_files.h"

namespace gratings {
namespace {

// The user attributes of a file, name to value.
std::map<std::string, std::string> UserAttributes(int fd) {
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t size = flistxattr(fd, names, sizeof names);
  for (ssize_t i = 0; i < size;) {
    const std::string name(names + i);
    i += static_cast<ssize_t>(name.size()) + 1;
    if (name.rfind("user.", 0) != 0) continue;
    char value[256];
    const ssize_t length = fgetxattr(fd, name.c_str(), value, sizeof value);
    if (length >= 0) found[name] = std::string(value, static_cast<std::size_t>(length));
  }
  return found;
}

TEST(FileAttributesTest, TheTargetGetsExactlyTheSourcesAttributes) {
  TempFolder folder("gratings-attributes-test");
  const int from = open(folder.Full("from").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const int to = open(folder.Full("to").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  if (fsetxattr(from, "user.kept", "1", 1, 0) != 0) {
    close(from);
    close(to);
    GTEST_SKIP() << "no user attributes on this file system (errno " << errno << ")";
  }
  ASSERT_EQ(fsetxattr(from, "user.empty", "", 0, 0), 0);
  ASSERT_EQ(fsetxattr(from, "user.binary", "a\0b\xff", 4, 0), 0);
  ASSERT_EQ(fsetxattr(to, "user.kept", "other", 5, 0), 0);   // a different value
  ASSERT_EQ(fsetxattr(to, "user.stray", "x", 1, 0), 0);      // not on the source

  EXPECT_TRUE(CopyAttributes(from, to));
  const std::map<std::string, std::string> expected = {
      {"user.binary", std::string("a\0b\xff", 4)}, {"user.empty", ""}, {"user.kept", "1"}};
  EXPECT_EQ(UserAttributes(to), expected);
  EXPECT_EQ(UserAttributes(from), expected);  // the source is only read

  // A source that cannot be read is a failure, not an empty list.
  EXPECT_FALSE(CopyAttributes(-1, to));
  close(from);
  close(to);
}

}  // namespace
}  // namespace gratings
