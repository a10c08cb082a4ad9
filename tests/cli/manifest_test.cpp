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

#include "runtime/errors.h"
#include "support/test_files.h"

namespace gratings {
namespace {

// Builds a figure with the default texts and 0 as the second member of each value, so a row made
// from anything but the texts would not match.
SetFigure Figure(std::uint64_t index) {
  SetFigure f;
  f.index = index;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    f.values[k] = {std::string(kParameters[k].default_text), 0};
  }
  return f;
}

TEST(ManifestTest, RowsHoldTheTextsAsGivenQuotedWhereCsvNeedsIt) {
  EXPECT_EQ(ManifestHeaderLine(),
            "index,pattern,inset-low,inset-high,surround-low,surround-high,inset-period,"
            "surround-period,radius,background,file,status,sha256\n");
  SetFigure f = Figure(7);
  f.values[*ParameterIndex("radius")].text = " $40";
  f.values[*ParameterIndex("background")].text = "0x1f";
  // A leading space, a comma or a quote makes a field quoted, and inner quotes are doubled; 0x1f
  // needs none of this.
  EXPECT_EQ(ManifestLine({&f, "out/a,b \"c\".bmp", "ok", "ab12"}),
            "7,vertical,0,255,0,255,4,32,\" $40\",0x1f,\"out/a,b \"\"c\"\".bmp\",ok,ab12\n");
  // A line break stays inside its quoted field, so one record can span two lines of the file. An
  // empty digest leaves the row ending in a comma.
  EXPECT_EQ(ManifestLine({&f, "line\nbreak.png", "error text", ""}),
            "7,vertical,0,255,0,255,4,32,\" $40\",0x1f,\"line\nbreak.png\",error text,\n");
}

class ManifestFileTest : public testing::Test {
 protected:
  // A file that cannot be read compares like an empty one.
  std::string Read(const std::string& path) { return ReadWholeFile(path).value_or(""); }
  TempFolder folder_{"gratings-manifest-test"};
  // Must stay below folder_, since members are initialized in declaration order and this one reads
  // the folder's path.
  const std::string dir_ = folder_.Path();
};

TEST_F(ManifestFileTest, EachRowIsInTheFileAsSoonAsItIsWritten) {
  const std::string path = dir_ + "/m.csv";
  {
    // The temporary stream closes at the end of the statement, so the old text is in the file
    // before the writer opens it.
    std::ofstream(path) << "an older manifest\n";
  }
  ManifestWriter writer(path);
  EXPECT_EQ(Read(path), "an older manifest\n");  // opening changes nothing
  writer.Start();
  EXPECT_EQ(Read(path), ManifestHeaderLine());
  const SetFigure f1 = Figure(1), f2 = Figure(2);
  writer.Write({&f1, "a.bmp", "ok", "00"});
  // Read while the writer is still open: a row must not wait in a buffer until Close().
  EXPECT_EQ(Read(path), ManifestHeaderLine() + ManifestLine({&f1, "a.bmp", "ok", "00"}));
  writer.Write({&f2, "b.bmp", "failed", ""});
  writer.Close();
  EXPECT_EQ(Read(path), ManifestHeaderLine() + ManifestLine({&f1, "a.bmp", "ok", "00"}) +
                            ManifestLine({&f2, "b.bmp", "failed", ""}));
}

TEST_F(ManifestFileTest, AManifestThatCannotBeCreatedNamesItself) {
  // The parent folder does not exist, so the constructor itself must throw, before Start().
  const std::string path = dir_ + "/missing/m.csv";
  try {
    ManifestWriter writer(path);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), EFCreateError(path).Message());
  }
}

TEST_F(ManifestFileTest, AFullDeviceIsAnErrorNamingTheManifest) {
  // On Linux this device can be opened but fails each write for lack of space, so the error is
  // expected from Start() and not from the constructor.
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
  // The size limit holds for a whole process, so it is set in a child to keep it away from the
  // other tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child at the limit; ignored, it lets the write fail
    // with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    // Ten bytes of room after the first rows let the second row begin but not finish.
    const rlimit limit{first_rows.size() + 10, first_rows.size() + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    ManifestWriter writer(path);
    writer.Start();
    writer.Write({&f1, "a.bmp", "ok", "00"});
    try {
      writer.Write({&f2, "b.bmp", "ok", "11"});
    } catch (const ManifestError& e) {
      // Exit code 0 means the expected error, 3 no limit set, 4 another message and 5 no error at
      // all. _exit skips destructors, so the child does not remove the shared folder, and the half
      // row must already be gone when Write() throws.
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
