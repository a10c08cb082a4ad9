// Manifest rows and their CSV form; SHA-256 digests against published test vectors.
#include "cli/manifest.h"

#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/sha256.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

std::string Digest(std::string_view text) {
  return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(Sha256Test, MatchesKnownDigests) {
  EXPECT_EQ(Digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

SetFigure Figure(std::uint64_t index) {
  SetFigure f;
  f.index = index;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) {
    f.values[k] = {std::string(kSetKeys[k].default_text), 0};
  }
  return f;
}

TEST(ManifestTest, RowsHoldTheTextsAsGivenQuotedWhereCsvNeedsIt) {
  EXPECT_EQ(ManifestHeaderLine(),
            "index,pattern,inset-low,inset-high,surround-low,surround-high,inset-period,"
            "surround-period,radius,background,file,status,sha256\n");
  SetFigure f = Figure(7);
  f.values[*SetKeyIndex("radius")].text = " $40";
  f.values[*SetKeyIndex("background")].text = "0x1f";
  EXPECT_EQ(ManifestLine({&f, "out/a,b \"c\".bmp", "ok", "ab12"}),
            "7,vertical,0,255,0,255,4,32,\" $40\",0x1f,\"out/a,b \"\"c\"\".bmp\",ok,ab12\n");
  EXPECT_EQ(ManifestLine({&f, "line\nbreak.png", "error text", ""}),
            "7,vertical,0,255,0,255,4,32,\" $40\",0x1f,\"line\nbreak.png\",error text,\n");
}

class ManifestFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gratings-manifest-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(ManifestFileTest, EachRowIsInTheFileAsSoonAsItIsWritten) {
  const std::string path = dir_ + "/m.csv";
  {
    std::ofstream(path) << "an older manifest\n";
  }
  ManifestWriter writer(path);
  EXPECT_EQ(Read(path), "an older manifest\n");  // opening changes nothing
  writer.Start();
  EXPECT_EQ(Read(path), ManifestHeaderLine());
  const SetFigure f1 = Figure(1), f2 = Figure(2);
  writer.Write({&f1, "a.bmp", "ok", "00"});
  EXPECT_EQ(Read(path), ManifestHeaderLine() + ManifestLine({&f1, "a.bmp", "ok", "00"}));
  writer.Write({&f2, "b.bmp", "failed", ""});
  writer.Close();
  EXPECT_EQ(Read(path), ManifestHeaderLine() + ManifestLine({&f1, "a.bmp", "ok", "00"}) +
                            ManifestLine({&f2, "b.bmp", "failed", ""}));
}

TEST_F(ManifestFileTest, AManifestThatCannotBeCreatedNamesItself) {
  const std::string path = dir_ + "/missing/m.csv";
  try {
    ManifestWriter writer(path);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), EFCreateError(path).Message());
  }
}

TEST_F(ManifestFileTest, AFullDeviceIsAnErrorNamingTheManifest) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ManifestWriter writer("/dev/full");
  try {
    writer.Start();
    FAIL() << "no error";
  } catch (const ManifestError& e) {
    EXPECT_EQ(e.Message(), "the manifest /dev/full cannot be written (No space left on device)");
  }
}

// A row that does not fit whole (here under a file size limit, as on a full disk) is cut off
// again: the file holds the header and the rows before it, each complete.
TEST_F(ManifestFileTest, ARowThatCannotBeStoredWholeIsNotLeftHalfThere) {
  const std::string path = dir_ + "/m.csv";
  const SetFigure f1 = Figure(1), f2 = Figure(2);
  const std::string first_rows = ManifestHeaderLine() + ManifestLine({&f1, "a.bmp", "ok", "00"});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{first_rows.size() + 10, first_rows.size() + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    ManifestWriter writer(path);
    writer.Start();
    writer.Write({&f1, "a.bmp", "ok", "00"});
    try {
      writer.Write({&f2, "b.bmp", "ok", "11"});
    } catch (const ManifestError& e) {
      _exit(e.Message().starts_with("the manifest " + path + " cannot be written (") ? 0 : 4);
    }
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), first_rows);
}

}  // namespace
}  // namespace gratings
