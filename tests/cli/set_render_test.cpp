// End-to-end tests of stimulus sets: each runs the built gratings-render and checks its exit
// status, its error lines, the files it writes and its manifest. Every file of a set must be
// byte for byte the file a single-figure run with the same texts writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace gratings {
namespace {

class SetRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gratings-set-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs gratings-render in the test's folder with `args`, `input` on its standard input.
  RunResult Render(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv = {GRATINGS_RENDER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(std::move(argv),
                      {.scratch = dir_ + "/../" + Leaf(), .input = input, .folder = dir_});
  }

  // The file a single-figure run writes for `args`, made in a folder of its own.
  std::string Single(std::vector<std::string> args, const std::string& ext = "bmp") {
    const std::string name = dir_ + "/../" + Leaf() + ".single." + ext;
    args.insert(args.end(), {"--format", ext, "-o", name});
    const RunResult run = Render(args);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
    std::string bytes = ReadWholeFile(name).value_or("<none>");
    unlink(name.c_str());
    return bytes;
  }

  // Every file under the test's folder, as paths relative to it, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      if (e.is_regular_file()) files.push_back(e.path().string().substr(dir_.size() + 1));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string Leaf() const { return dir_.substr(dir_.rfind('/') + 1); }

  std::string dir_;
};

std::string Line(std::string_view message) {
  return "gratings-render: " + ErrorBoxText(message) + "\n";
}

std::string Sha256Of(const std::string& path) {
  std::FILE* p = popen(("sha256sum '" + path + "'").c_str(), "r");
  if (p == nullptr) return "";
  char digest[65] = {};
  const std::size_t n = std::fread(digest, 1, 64, p);
  pclose(p);
  return std::string(digest, n);
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, ',');) cells.push_back(cell);
    if (line.ends_with(",")) cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(SetRenderTest, EveryFileOfASetIsTheFileOfASingleRun) {
  for (const std::string ext : {"bmp", "png"}) {
    SCOPED_TRACE(ext);
    const RunResult run =
        Render({"--pattern", "plaid,horizontal", "--radius", "$10:$30:$10", "--inset-low",
                "0,-5", "--format", ext, "--jobs", "2", "-o",
                ext + "/{pattern}/r{radius}_{inset-low}." + ext});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    int checked = 0;
    for (const std::string pattern : {"plaid", "horizontal"}) {
      for (const std::string radius : {"16", "32", "48"}) {
        for (const std::string low : {"0", "-5"}) {
          const std::string name = ext + "/" + pattern + "/r" + radius + "_" + low + "." + ext;
          SCOPED_TRACE(name);
          const std::optional<std::string> file = ReadWholeFile(Path(name));
          ASSERT_TRUE(file.has_value());
          EXPECT_EQ(*file, Single({"--pattern", pattern, "--radius", radius, "--inset-low", low},
                                  ext));
          ++checked;
        }
      }
    }
    EXPECT_EQ(checked, 12);
  }
  EXPECT_EQ(Files().size(), 24u);
}

TEST_F(SetRenderTest, ASetTakesItsOtherTextsFromAPngWithFrom) {
  const std::string base = Single({"--pattern", "plaid", "--inset-low", "$07"}, "png");
  std::ofstream(Path("base.png"), std::ios::binary) << base;
  const RunResult run = Render({"--from", "base.png", "--radius", "10,20", "--format", "png",
                                "-o", "out/{inset-low}-{radius}.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string radius : {"10", "20"}) {
    SCOPED_TRACE(radius);
    EXPECT_EQ(ReadWholeFile(Path("out/$07-" + radius + ".png")).value_or("<none>"),
              Single({"--pattern", "plaid", "--inset-low", "$07", "--radius", radius}, "png"));
  }
}

TEST_F(SetRenderTest, CommandLinesGiveTheirFiguresOrOneUsageError) {
  const std::string not_a_number = EConvertError("2O").Message();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> files;
  } cases[] = {
      {"a list", {"--radius", "10,$14, 30", "-o", "r{radius}.bmp"}, 0, "",
       {"r 30.bmp", "r$14.bmp", "r10.bmp"}},
      {"a range down", {"--surround-period", "40:10:-15", "-o", "{index}-{surround-period}"}, 0,
       "", {"1-40", "2-25", "3-10"}},
      {"a hex range", {"--background", "x80:xFF:x40", "-o", "b{background}.bmp"}, 0, "",
       {"b128.bmp", "b192.bmp"}},
      {"a one-value range", {"--radius", "7:7:1", "-o", "r{radius}.bmp"}, 0, "", {"r7.bmp"}},
      {"a manifest makes a set of one", {"--radius", "5", "--manifest", "m.csv", "-o",
                                         "r{radius}.bmp"}, 0, "", {"m.csv", "r5.bmp"}},
      {"index width", {"--radius", "1:10:1", "--inset-period", "4,8", "-o", "d/{index}"}, 0, "",
       {"d/01", "d/02", "d/03", "d/04", "d/05", "d/06", "d/07", "d/08", "d/09", "d/10",
        "d/11", "d/12", "d/13", "d/14", "d/15", "d/16", "d/17", "d/18", "d/19", "d/20"}},
      {"a step of 0", {"--radius", "1:10:0", "-o", "{index}.bmp"}, 2,
       Line("--radius: the range '1:10:0' has a step of 0"), {}},
      {"a range away from its end", {"--radius", "10:1:1", "-o", "{index}.bmp"}, 2,
       Line("--radius: the range '10:1:1' never reaches its end"), {}},
      {"a bad element", {"--radius", "10,20", "--inset-high", "1,2O", "-o", "{index}.bmp"}, 2,
       Line("--inset-high: " + not_a_number), {}},
      {"a bad single text in a set", {"--radius", "10,20", "--background", "2O", "-o",
                                      "{index}.bmp"}, 2, Line(not_a_number), {}},
      {"a colliding template", {"--radius", "10,20", "--background", "1,2", "-o",
                                "r{radius}.bmp"}, 2,
       Line("figures 1 and 2 would both be written to r10.bmp; put {index} or the keys that "
            "change in the -o name"), {}},
      {"an unknown field", {"--radius", "10,20", "-o", "{size}.bmp"}, 2,
       Line("the output name has an unknown field {size} (index or a key such as radius)"), {}},
      {"standard output", {"--radius", "10,20", "-o", "-"}, 2,
       Line("a set of figures cannot go to standard output; give -o a name such as "
            "fig-{index}.bmp"), {}},
      {"no jobs", {"--radius", "10,20", "--jobs", "0", "-o", "{index}.bmp"}, 2,
       Line("--jobs takes a number of threads from 1 to 1024"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Render(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
  }
}

TEST_F(SetRenderTest, ParameterFileRowsTakeAbsentColumnsFromTheCommandLine) {
  std::ofstream(Path("trials.csv")) << "radius,pattern\n50,plaid\r\n\"$40\",horizontal\n";
  const RunResult run = Render({"--params", "trials.csv", "--inset-period", "8,16", "-o",
                                "out/{index}-{pattern}-{radius}-{inset-period}.bmp",
                                "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const struct {
    const char* file;
    std::vector<std::string> args;
  } figures[] = {
      {"out/1-plaid-50-8.bmp", {"--pattern", "plaid", "--radius", "50", "--inset-period", "8"}},
      {"out/2-plaid-50-16.bmp", {"--pattern", "plaid", "--radius", "50", "--inset-period", "16"}},
      {"out/3-horizontal-$40-8.bmp",
       {"--pattern", "horizontal", "--radius", "$40", "--inset-period", "8"}},
      {"out/4-horizontal-$40-16.bmp",
       {"--pattern", "horizontal", "--radius", "$40", "--inset-period", "16"}},
  };
  for (const auto& f : figures) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(ReadWholeFile(Path(f.file)).value_or("<none>"), Single(f.args));
  }
  const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], (std::vector<std::string>{"3", "horizontal", "0", "255", "0", "255", "8",
                                               "32", "$40", "255", "out/3-horizontal-$40-8.bmp",
                                               "ok", Sha256Of(Path("out/3-horizontal-$40-8.bmp"))}));

  // The same rows from standard input.
  const RunResult piped = Render({"--params", "-", "-o", "in/{index}.bmp"},
                                 "radius,pattern\n50,plaid\n");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadWholeFile(Path("in/1.bmp")).value_or("<none>"),
            Single({"--pattern", "plaid", "--radius", "50"}));
}

TEST_F(SetRenderTest, ABadParameterFileIsRefusedBeforeAnythingIsDrawn) {
  std::ofstream(Path("bad.csv")) << "radius\n10\n20\n2O\n";
  RunResult run = Render({"--params", "bad.csv", "-o", "{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("bad.csv, line 4: " + EConvertError("2O").Message()));
  EXPECT_EQ(Files(), std::vector<std::string>{"bad.csv"});

  std::ofstream(Path("good.csv")) << "radius\n10\n20\n";
  run = Render({"--params", "good.csv", "--radius", "5", "-o", "{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("--radius is given on the command line and as a column of the "
                          "parameter file good.csv"));
  run = Render({"--params", "missing.csv", "-o", "{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("the parameter file missing.csv cannot be read"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.csv", "good.csv"}));
}

TEST_F(SetRenderTest, ManifestRowsDescribeTheFilesWritten) {
  const RunResult run = Render({"--pattern", "vertical,plaid", "--inset-high", " 200,$80",
                                "-o", "f{index}.png", "--format", "png", "--manifest",
                                "m.csv"});
  EXPECT_EQ(run.status, 0);
  const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "pattern", "inset-low", "inset-high",
                                               "surround-low", "surround-high", "inset-period",
                                               "surround-period", "radius", "background", "file",
                                               "status", "sha256"}));
  const char* patterns[] = {"vertical", "vertical", "plaid", "plaid"};
  const char* highs[] = {"\" 200\"", "$80", "\" 200\"", "$80"};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), 13u);
    EXPECT_EQ(rows[i][0], std::to_string(i));
    EXPECT_EQ(rows[i][1], patterns[i - 1]);
    EXPECT_EQ(rows[i][3], highs[i - 1]);
    EXPECT_EQ(rows[i][10], "f" + std::to_string(i) + ".png");
    EXPECT_EQ(rows[i][11], "ok");
    EXPECT_EQ(rows[i][12], Sha256Of(Path(rows[i][10])));
    EXPECT_EQ(rows[i][12].size(), 64u);
  }
}

TEST_F(SetRenderTest, AFailingFigureIsReportedAndTheSetGoesOn) {
  const std::string zero_divide = EZeroDivide().Message();
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    std::vector<std::string> args = {"--inset-period", "4,0,8", "-o", "p{inset-period}.bmp",
                                     "--manifest", "m.csv"};
    if (keep) args.push_back("--keep-partial");
    const RunResult run = Render(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, Line("figure 2: " + zero_divide));
    EXPECT_EQ(ReadWholeFile(Path("p4.bmp")).value_or("<none>"), Single({"--inset-period", "4"}));
    EXPECT_EQ(ReadWholeFile(Path("p8.bmp")).value_or("<none>"), Single({"--inset-period", "8"}));
    const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][11], zero_divide);
    EXPECT_EQ(rows[3][11], "ok");
    if (keep) {
      EXPECT_EQ(ReadWholeFile(Path("p0.bmp")).value_or("<none>"),
                Single({"--inset-period", "0", "--keep-partial"}));
      EXPECT_EQ(rows[2][12], Sha256Of(Path("p0.bmp")));
    } else {
      EXPECT_FALSE(ReadWholeFile(Path("p0.bmp")));
      EXPECT_EQ(rows[2][12], "");
    }
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
  }
}

TEST_F(SetRenderTest, AFileThatCannotBeWrittenIsReportedAndTheSetGoesOn) {
  // Missing folders are made ...
  const RunResult run = Render({"--radius", "10,20", "-o", "{radius}/a.bmp"});
  EXPECT_EQ(run.status, 0);
  // ... and a folder that cannot be made (a file is in the way) fails each figure in it.
  std::ofstream(Path("plain")) << "a file, not a folder\n";
  const RunResult blocked = Render({"--radius", "10,20,30", "-o", "plain/{radius}/a.bmp"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, Line("figure 1: " + EFCreateError("plain/10/a.bmp").Message()) +
                             Line("figure 2: " + EFCreateError("plain/20/a.bmp").Message()) +
                             Line("figure 3: " + EFCreateError("plain/30/a.bmp").Message()));
  EXPECT_EQ(Files(), (std::vector<std::string>{"10/a.bmp", "20/a.bmp", "plain"}));
}

}  // namespace
}  // namespace gratings
