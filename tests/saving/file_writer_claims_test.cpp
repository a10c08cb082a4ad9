// WriteFile's one save of a file at a time, and the claims a save asks before it writes.
#include "writer_test_harness.h"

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
