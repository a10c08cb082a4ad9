// Temporary files: unseen until linked in, never left behind, and never over an existing name
// unless asked to replace it. Both kinds: unnamed (O_TMPFILE) and named.
#include "saving/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/test_files.h"

namespace gratings {
namespace {

// ".gratings-", ten lower-case letters or digits, ".tmp".
bool IsTemporaryName(const std::string& name) {
  const std::string prefix = ".gratings-", suffix = ".tmp";
  // The length is checked first, so every accepted name has 10 + 10 + 4 = 24 characters and the
  // iterators below stay inside the string.
  if (name.size() != prefix.size() + 10 + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  // The prefix is itself ten characters long, so positions 10 to 19 are exactly the part between
  // prefix and suffix.
  return std::all_of(name.begin() + 10, name.begin() + 20,
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Each test runs once per parameter value; true makes Create use a named temporary from the start.
class TempFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_fd_ = open(folder_.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd_, 0);
  }
  void TearDown() override { close(dir_fd_); }

  bool NamedOnly() const { return GetParam(); }
  // value() throws when there is no listing, so a failed one can't pass for an empty folder.
  std::set<std::string> Names() const { return NamesInFolder(folder_.Path()).value(); }
  // The names that are not the test's own files.
  std::set<std::string> Temporaries(const std::set<std::string>& own) const {
    std::set<std::string> others;
    for (const std::string& name : Names()) {
      if (!own.contains(name)) others.insert(name);
    }
    return others;
  }
  // A failed ASSERT here returns from this helper only, not from the test that called it.
  static void Write(const TempFile& file, const std::string& content) {
    ASSERT_EQ(pwrite(file.fd(), content.data(), content.size(), 0),
              static_cast<ssize_t>(content.size()));
  }

  TempFolder folder_{"gratings-temp-file-test"};
  int dir_fd_ = -1;
};

TEST_P(TempFileTest, IsSeenOnlyOnceLinkedInWithItsWholeContent) {
  {
    // The inner scope destroys the TempFile before the folder is listed, so its clean-up is part
    // of what is checked.
    TempFile file(dir_fd_);
    ASSERT_EQ(file.Create(0644, NamedOnly()), 0);
    Write(file, "whole");
    const std::set<std::string> before = Temporaries({});
    // Only the named kind has a predictable listing here: the other may be unnamed or, where the
    // system refuses that, named as well.
    if (NamedOnly()) {
      ASSERT_EQ(before.size(), 1u);
      EXPECT_TRUE(IsTemporaryName(*before.begin())) << *before.begin();
    }
    ASSERT_EQ(file.LinkAs("final"), 0);
  }
  EXPECT_EQ(Names(), std::set<std::string>{"final"});
  EXPECT_EQ(ReadWholeFile(folder_.Full("final")), "whole");
}

TEST_P(TempFileTest, IsGoneWhenDroppedBeforeItHasItsName) {
  {
    TempFile file(dir_fd_);
    ASSERT_EQ(file.Create(0644, NamedOnly()), 0);
    Write(file, "dropped");
  }
  // LinkAs was never called, so the destructor alone has to leave the folder empty.
  EXPECT_EQ(Names(), std::set<std::string>{});
}

TEST_P(TempFileTest, NeverTakesAnExistingNameUnlessAskedToReplaceIt) {
  ASSERT_TRUE(WriteWholeFile(folder_.Full("taken"), "old"));
  {
    TempFile file(dir_fd_);
    ASSERT_EQ(file.Create(0644, NamedOnly()), 0);
    Write(file, "new");
    // The refusal comes back as an errno value and leaves the object usable: the same file then
    // replaces the old one.
    EXPECT_EQ(file.LinkAs("taken"), EEXIST);
    EXPECT_EQ(ReadWholeFile(folder_.Full("taken")), "old");
    ASSERT_EQ(file.ReplaceWith("taken"), 0);
  }
  // One name in the whole folder also shows that replacing left no temporary behind.
  EXPECT_EQ(Names(), std::set<std::string>{"taken"});
  EXPECT_EQ(ReadWholeFile(folder_.Full("taken")), "new");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TempFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Named" : "UnnamedWhereTheSystemAllows";
                         });

}  // namespace
}  // namespace gratings
