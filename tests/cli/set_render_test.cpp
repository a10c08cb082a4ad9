// End-to-end tests of stimulus sets: each runs the built gratings-render and checks its exit
// status, its error lines, the files it writes and its manifest. Every file of a set must be
// byte for byte the file a single-figure run with the same texts writes.
#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sys/resource.h>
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
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/error_box_text.h"
#include "runtime/errors.h"
#include "support/run_program.h"
#include "support/test_files.h"

extern char** environ;

namespace gratings {
namespace {

class SetRenderTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs gratings-render in the test's folder with `args`, `input` on its standard input,
  // through the command `prefix` when one is given (to run it as another user).
  RunResult Render(const std::vector<std::string>& args, const std::string& input = "",
                   const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(GRATINGS_RENDER_BINARY);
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

  // The command that runs gratings-render as the ordinary user kOrdinary: setpriv, then a copy
  // of the program in a folder of its own that the user may enter (the build tree may lie
  // where it may not, under a home folder of mode 0700). Empty, with `why` set, when the
  // user cannot run the copy even so (a temporary folder it cannot reach).
  std::vector<std::string> AsOrdinaryUser(std::string& why) {
    const std::string copy = program_folder_.Path() + "/gratings-render";
    if (!std::filesystem::exists(copy)) {
      std::error_code error;
      std::filesystem::copy_file(GRATINGS_RENDER_BINARY, copy, error);
      if (error || chmod(copy.c_str(), 0755) != 0 ||
          chmod(program_folder_.Path().c_str(), 0755) != 0) {
        why = "cannot copy the program for another user: " + error.message();
        return {};
      }
    }
    const std::vector<std::string> prefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kOrdinary),
                                             "--regid=" + std::to_string(kOrdinary),
                                             "--clear-groups"};
    std::vector<std::string> probe = prefix;
    probe.insert(probe.end(), {copy, "--version"});
    const RunResult run = RunProgram(std::move(probe), {.scratch = dir_ + "/../" + Leaf()});
    if (run.status != 0) {
      why = "user " + std::to_string(kOrdinary) + " cannot run " + copy + ": " + run.err;
      return {};
    }
    std::vector<std::string> command = prefix;
    command.push_back(copy);
    return command;
  }

  // Starts `argv` in the test's folder, standard error into `err_path`, with SIGINT, SIGTERM
  // and SIGHUP at their default action whatever this test inherited. Gives the process.
  pid_t Start(std::vector<std::string> argv, const std::string& err_path) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? pid : -1;
  }

  // Waits, polling, up to `seconds` for `pid` to end; gives its wait status, or nothing when it
  // has not ended (it is then killed and reaped, and the test fails).
  static std::optional<int> WaitForEnd(pid_t pid, int seconds) {
    int wstatus = 0;
    for (int polls = 0; polls < seconds * 100; ++polls) {
      if (waitpid(pid, &wstatus, WNOHANG) == pid) return wstatus;
      const timespec moment{0, 10000000};
      nanosleep(&moment, nullptr);
    }
    ADD_FAILURE() << "the set did not end within " << seconds << " s";
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
    return std::nullopt;
  }

  // Waits, polling, up to 60 s until `folder` holds at least `count` names or `pid` has ended.
  void WaitForFiles(pid_t pid, const std::string& folder, std::size_t count) {
    for (int polls = 0; polls < 6000; ++polls) {
      const auto names = NamesInFolder(Path(folder));
      if (names && names->size() >= count) return;
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        return;
      }
      const timespec moment{0, 10000000};
      nanosleep(&moment, nullptr);
    }
  }

  // Runs `command` (AsOrdinaryUser's, perhaps with more before the program) with `args` in
  // the test's folder.
  RunResult RunAs(std::vector<std::string> command, const std::vector<std::string>& args) {
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(std::move(command), {.scratch = dir_ + "/../" + Leaf(), .folder = dir_});
  }

  static constexpr uid_t kOrdinary = 65534;
  TempFolder program_folder_{"gratings-set-program"};
  TempFolder folder_{"gratings-set-test"};
  const std::string dir_ = folder_.Path();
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

// What a set promises of its record however it ends: the manifest (`manifest`, its whole
// text) has whole rows only, numbered from 1 in order, each "ok" row's file on disk with its
// digest; every file in `folder` (besides the manifest) is listed with its digest or named on
// a line of `err` as written but not listed; and a set that says it finished (`finished`,
// exit status 0) listed all `figures`, each "ok".
void ExpectTrueRecord(const std::string& dir, const std::string& manifest,
                      const std::string& folder, const std::string& err, bool finished,
                      std::size_t figures) {
  EXPECT_TRUE(manifest.empty() || manifest.ends_with("\n")) << "a row is cut";
  const auto rows = CsvRows(manifest);
  std::set<std::string> listed;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 13u) << "row " << i;
    EXPECT_EQ(rows[i][0], std::to_string(i));
    if (rows[i][11] != "ok") continue;
    EXPECT_EQ(rows[i][12], Sha256Of(dir + "/" + rows[i][10])) << rows[i][10];
    listed.insert(rows[i][10]);
  }
  for (const std::string& name : NamesInFolder(dir + "/" + folder).value_or(std::set<std::string>{})) {
    const std::string file = folder + "/" + name;
    struct stat st;
    if (name == "m.csv" || listed.contains(file) || lstat((dir + "/" + file).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    EXPECT_NE(err.find(": " + file + " was written but is not in the manifest"),
              std::string::npos)
        << file << " is neither listed nor named:\n" << err;
  }
  if (finished) {
    EXPECT_EQ(rows.size(), figures + 1) << err;
    EXPECT_EQ(listed.size(), figures) << err;
  }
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
  std::string folders;  // 4080 bytes: sixteen folders, each name 254 bytes
  for (int i = 0; i < 16; ++i) folders += std::string(254, 'd') + "/";
  const std::string limits = "; a path may be at most 4095 bytes long, with at most 255 bytes "
                             "between two slashes";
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
      {"a manifest in a folder yet to be made", {"--radius", "5,6", "--manifest", "t/m.csv",
                                                 "-o", "t/{index}.bmp"}, 0, "",
       {"t/1.bmp", "t/2.bmp", "t/m.csv"}},
      // Sets of 10^8 figures, above what is checked name by name: decided from the template.
      {"a large set with a key left out", {"--radius", "1:10000:1", "--background",
                                           "1:10000:1", "-o", "r{radius}.bmp"}, 2,
       Line("figures 1 and 2 would both be written to r1.bmp; put {index} or the keys that "
            "change in the -o name"), {}},
      {"a large set repeating a value", {"--radius", "1:10000:1", "--background",
                                         "1:9999:1,5", "-o", "r{radius}_b{background}.bmp"}, 2,
       Line("figures 5 and 10000 would both be written to r1_b5.bmp; put {index} or the keys "
            "that change in the -o name"), {}},
      {"a template longer than any file name", {"--radius", "1,2", "-o",
                                                std::string(5000, 'a') + "{index}"}, 2,
       Line("the shortest name the -o name gives is 5001 bytes long" + limits), {}},
      // Names of 4095 bytes, 255 between two slashes, are written; a byte more is refused:
      // the kernel opens no path of 4096 bytes (its bound counts the closing NUL).
      {"names of 4095 bytes", {"--radius", "1,2", "-o", folders + std::string(14, 'f') +
                                                         "{radius}"}, 0, "",
       {folders + std::string(14, 'f') + "1", folders + std::string(14, 'f') + "2"}},
      {"one figure's name of 4096 bytes", {"-o", folders + std::string(16, 'f')}, 2,
       Line("the -o name is 4096 bytes long" + limits), {}},
      {"one figure's name of 256 bytes", {"-o", "d/" + std::string(256, 'f')}, 2,
       Line("the -o name has 256 bytes between two slashes" + limits), {}},
      {"names that grow too long", {"--radius", "9,10", "-o", std::string(254, 'r') +
                                                             "{radius}"}, 2,
       Line("the name of figure 2 (" + std::string(254, 'r') + "10) has 256 bytes between "
            "two slashes" + limits), {}},
      {"a sweep too long to check", {"--radius", "1:10000000:1", "-o", "r{radius}.bmp"}, 2,
       Line("--radius has 10000000 values, too many to check for a repeated one (at most "
            "8388608); put {index} at the start or the end of the -o name"), {}},
      {"a large set too large to check", {"--radius", "1:10000:1", "--background",
                                          "1:10000:1", "-o", "{radius}{background}.bmp"}, 2,
       Line("the set has 100000000 figures, too many to check their names one by one (at "
            "most 8388608); put {index} at the start or the end of the -o name, or every key "
            "that changes with a separator such as _ or / after each"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Render(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    RemoveEverythingIn(dir_);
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

  // An endless stream is read up to the bound, not to the end of memory.
  run = Render({"--params", "/dev/zero", "-o", "{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("the parameter file /dev/zero is larger than 16 MiB"));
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
    RemoveEverythingIn(dir_);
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

// Deciding a set of 10^8 figures takes little memory: no run of the renderer here (nor any
// before it in this process) grows beyond 200 MB, where keeping a hash of each name would take
// 800 MB. The answer comes before anything is drawn.
TEST_F(SetRenderTest, ALargeSetIsDecidedInBoundedMemory) {
  for (const std::string name : {"r{radius}_b{background}_{inset-low}.bmp", "{radius}{background}"}) {
    SCOPED_TRACE(name);
    const RunResult run = Render({"--radius", "1:10000:1", "--background", "1:10000:1",
                                  "--inset-low", "0,0", "-o", name});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 200 * 1024);  // in kilobytes
}

// Names that differ as texts but reach one file (through ".." or through links to one folder)
// never give a file of two pictures: one figure writes it, the other fails naming both, and
// the manifest says exactly that. Repeated, with several threads, to meet any race.
TEST_F(SetRenderTest, NamesThatReachOneFileWriteItOnce) {
  ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real", Path("l10").c_str()), 0);
  ASSERT_EQ(symlink("real", Path("l20").c_str()), 0);
  const struct {
    const char* templ;
    const char* file;  // the one file both names reach
  } situations[] = {{"out/x{radius}/../same.bmp", "out/same.bmp"},
                    {"l{radius}/same.bmp", "real/same.bmp"}};
  const std::string pictures[] = {Single({"--radius", "10"}), Single({"--radius", "20"})};
  for (const auto& s : situations) {
    for (const std::string jobs : {"1", "8"}) {
      for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(std::string(s.templ) + " --jobs " + jobs + " round " + std::to_string(round));
        unlink(Path(s.file).c_str());
        const RunResult run = Render({"--jobs", jobs, "--radius", "10,20", "-o", s.templ,
                                      "--manifest", "m.csv"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(" is the file of figure "), std::string::npos) << run.err;
        const std::string file = ReadWholeFile(Path(s.file)).value_or("<none>");
        const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
        ASSERT_EQ(rows.size(), 3u);
        int ok = 0;
        for (int i = 1; i <= 2; ++i) {
          if (rows[i][11] != "ok") {
            EXPECT_EQ(rows[i][12], "");
            EXPECT_NE(rows[i][11].find(" is the file of figure "), std::string::npos);
            continue;
          }
          ++ok;
          EXPECT_EQ(file, pictures[i - 1]);
          EXPECT_EQ(rows[i][12], Sha256Of(Path(s.file)));
        }
        EXPECT_EQ(ok, 1);
      }
    }
  }
}

// A device takes any number of figures: names that all reach /dev/null are no clash.
TEST_F(SetRenderTest, ADeviceReachedByManyNamesTakesEveryFigure) {
  for (const char* name : {"null1", "null2", "null3"}) {
    ASSERT_EQ(symlink("/dev/null", Path(name).c_str()), 0);
  }
  const RunResult run = Render({"--radius", "1:3:1", "--jobs", "3", "-o", "null{radius}",
                                "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows[i][11], "ok");
}

// The manifest and the parameter file are never overwritten by a figure, nor the parameter
// file by the manifest; a manifest named like a figure takes that name, the figure fails.
TEST_F(SetRenderTest, TheManifestAndTheParameterFileAreNeverFigures) {
  const std::string trials = "radius\n10\n20\n";
  ASSERT_TRUE(WriteWholeFile(Path("p.csv"), trials));
  RunResult run = Render({"--params", "p.csv", "--manifest", "p.csv", "-o", "f{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("the manifest p.csv is the parameter file p.csv; give the manifest "
                          "another name"));
  EXPECT_EQ(ReadWholeFile(Path("p.csv")), trials);

  ASSERT_TRUE(WriteWholeFile(Path("one.csv"), "radius\n10\n"));
  run = Render({"--params", "one.csv", "-o", "./one.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Line("figure 1: ./one.csv is the parameter file; give the figures other "
                          "names"));
  EXPECT_EQ(ReadWholeFile(Path("one.csv")), "radius\n10\n");

  run = Render({"--radius", "10,20", "--manifest", "o/1.bmp", "-o", "o/{index}.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Line("figure 1: o/1.bmp is the manifest; give the manifest another name"));
  const auto rows = CsvRows(ReadWholeFile(Path("o/1.bmp")).value_or(""));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][11], "o/1.bmp is the manifest; give the manifest another name");
  EXPECT_EQ(rows[2][11], "ok");
  EXPECT_EQ(ReadWholeFile(Path("o/2.bmp")).value_or("<none>"), Single({"--radius", "20"}));
}

// With standard error (or output, or input) closed at start, no file of the set takes its
// place: the manifest holds rows only, and the error lines go nowhere.
TEST_F(SetRenderTest, ClosedStandardStreamsAreNotTakenByFilesOfTheSet) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&- >&- 2>&-",
                                   GRATINGS_RENDER_BINARY, "--inset-period", "4,0", "-o",
                                   "f{index}.bmp", "--manifest", "m.csv"};
  const RunResult run = RunProgram(std::move(argv), {.scratch = dir_ + "/../" + Leaf(),
                                                     .folder = dir_});
  EXPECT_EQ(run.status, 1);
  const std::string manifest = ReadWholeFile(Path("m.csv")).value_or("");
  EXPECT_EQ(manifest.find("gratings-render"), std::string::npos) << manifest;
  const auto rows = CsvRows(manifest);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][11], "ok");
  EXPECT_EQ(rows[2][11], EZeroDivide().Message());
}

// What a set finds under a figure's name and did not make stays exactly as it was, whoever
// runs the set and whoever owns the file: a read-only file (refused, for root too), another
// user's read-only file in a shared sticky folder, a symbolic link, a hard link. The line
// and the manifest row say it is there and is not the figure.
TEST_F(SetRenderTest, ASetKeepsEveryFileItDidNotMake) {
  enum class Kind { kReadOnly, kSymbolicLink, kHardLink };
  struct Case {
    const char* what;
    Kind kind;
    bool others;     // the file belongs to a user other than the one running the set
    bool at_failing; // under the failing figure's name (f2.bmp), else under f1.bmp
  };
  const Case cases[] = {
      {"own read-only, failing", Kind::kReadOnly, false, true},
      {"another's read-only, failing", Kind::kReadOnly, true, true},
      {"own read-only, succeeding", Kind::kReadOnly, false, false},
      {"another's read-only, succeeding", Kind::kReadOnly, true, false},
      {"symbolic link, failing", Kind::kSymbolicLink, false, true},
      {"hard link, failing", Kind::kHardLink, false, true},
  };
  // The set runs as this process's user, and as an ordinary user where this is root and
  // that user can run the program.
  std::vector<std::optional<uid_t>> runners = {std::nullopt};
  std::vector<std::string> as_ordinary;
  if (geteuid() == 0) {
    std::string why;
    as_ordinary = AsOrdinaryUser(why);
    if (!as_ordinary.empty()) runners.push_back(kOrdinary);
    else std::fprintf(stderr, "not run as an ordinary user: %s\n", why.c_str());
  }
  ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);  // a shared folder, like /tmp
  for (const std::optional<uid_t> runner : runners) {
    for (const Case& c : cases) {
      const uid_t self = runner.value_or(geteuid());
      const uid_t other = self == 0 ? kOrdinary : 0;
      if (c.others && geteuid() != 0) continue;  // only root can make another's file here
      SCOPED_TRACE(std::string(c.what) + (runner ? " as an ordinary user" : ""));
      RemoveEverythingIn(dir_);
      const std::string name = c.at_failing ? "f2.bmp" : "f1.bmp";
      const std::string earlier = "not this run's figure\n";
      ASSERT_TRUE(WriteWholeFile(Path("old.bmp"), earlier));
      switch (c.kind) {
        case Kind::kReadOnly:
          ASSERT_EQ(rename(Path("old.bmp").c_str(), Path(name).c_str()), 0);
          ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0);
          if (geteuid() == 0) {
            const uid_t owner = c.others ? other : self;
            ASSERT_EQ(chown(Path(name).c_str(), owner, owner), 0);
          }
          break;
        case Kind::kSymbolicLink:
          ASSERT_EQ(symlink("old.bmp", Path(name).c_str()), 0);
          break;
        case Kind::kHardLink:
          ASSERT_EQ(link(Path("old.bmp").c_str(), Path(name).c_str()), 0);
          break;
      }
      std::vector<std::string> args = {"--inset-period", "4,0", "-o", "f{index}.bmp",
                                        "--manifest", "m.csv"};
      const RunResult run = runner ? RunAs(as_ordinary, args) : Render(args);

      const std::string note = "an earlier file is still at " + name + "; it is not this figure";
      const std::string zero = EZeroDivide().Message();
      const std::string refused = EFCreateError("f1.bmp").Message();
      EXPECT_EQ(run.status, 1);
      if (c.at_failing) {
        EXPECT_EQ(run.err, Line("figure 2: " + zero) + Line("figure 2: " + note));
      } else {
        EXPECT_EQ(run.err, Line("figure 1: " + refused) + Line("figure 1: " + note) +
                               Line("figure 2: " + zero));
      }
      EXPECT_EQ(ReadWholeFile(Path(name)), earlier);
      if (c.kind != Kind::kReadOnly) {
        EXPECT_EQ(ReadWholeFile(Path("old.bmp")), earlier);
      }
      struct stat st;
      ASSERT_EQ(lstat(Path(name).c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), c.kind == Kind::kSymbolicLink);
      const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
      ASSERT_EQ(rows.size(), 3u);
      if (c.at_failing) {
        EXPECT_EQ(rows[1][11], "ok");
        EXPECT_EQ(rows[2][11], zero + "; " + note);
      } else {
        EXPECT_EQ(rows[1][11], refused + "; " + note);
        EXPECT_EQ(rows[1][12], "");
        EXPECT_EQ(rows[2][11], zero);
      }
    }
  }
}

// A manifest with no write bit at all is refused before anything is drawn, for root too.
TEST_F(SetRenderTest, AManifestWithNoWriteBitIsRefused) {
  ASSERT_TRUE(WriteWholeFile(Path("m.csv"), "kept\n"));
  ASSERT_EQ(chmod(Path("m.csv").c_str(), 0444), 0);
  const RunResult run = Render({"--radius", "10,20", "-o", "r{radius}.bmp", "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Line(EFCreateError("m.csv").Message()));
  EXPECT_EQ(ReadWholeFile(Path("m.csv")), "kept\n");
  EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"m.csv"}));
}

// A second run that fails where a first run succeeded leaves the first run's files as they
// were, each named on its figure's line, so that a glob can be checked against the manifest.
TEST_F(SetRenderTest, ASecondRunLeavesTheFirstRunsFiles) {
  RunResult run = Render({"--radius", "1:20:1", "-o", "r/{radius}.bmp", "--manifest", "a.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> first;
  for (int r = 1; r <= 20; ++r) {
    first.push_back(ReadWholeFile(Path("r/" + std::to_string(r) + ".bmp")).value_or(""));
  }
  run = Render({"--radius", "1:20:1", "--inset-period", "0", "-o", "r/{radius}.bmp",
                "--manifest", "b.csv"});
  EXPECT_EQ(run.status, 1);
  std::string expected;
  for (int r = 1; r <= 20; ++r) {
    const std::string name = "r/" + std::to_string(r) + ".bmp";
    EXPECT_EQ(ReadWholeFile(Path(name)).value_or("<gone>"), first[r - 1]) << name;
    expected += Line("figure " + std::to_string(r) + ": " + EZeroDivide().Message()) +
                Line("figure " + std::to_string(r) + ": an earlier file is still at " + name +
                     "; it is not this figure");
  }
  EXPECT_EQ(run.err, expected);
  // The first run's record still describes files that are there.
  for (const auto& row : CsvRows(ReadWholeFile(Path("a.csv")).value_or(""))) {
    if (row[0] == "index") continue;
    EXPECT_EQ(row[12], Sha256Of(Path(row[10])));
  }
}

// The inputs of a set are held by what they are: the --from file is never written or
// removed, whichever name reaches it, by a figure or by the manifest.
TEST_F(SetRenderTest, TheFromFileIsNeverWritten) {
  RunResult run = Render({"--format", "png", "-o", "p0.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::optional<std::string> from = ReadWholeFile(Path("p0.png"));
  ASSERT_TRUE(from);
  ASSERT_EQ(link(Path("p0.png").c_str(), Path("p4.png").c_str()), 0);
  // Figure 1 reaches the file by a second name; figure 2 fails under its first.
  run = Render({"--from", "p0.png", "--inset-period", "4,0", "--format", "png", "-o",
                "./p{inset-period}.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            Line("figure 1: ./p4.png is the --from file; give the figures other names") +
                Line("figure 2: " + EZeroDivide().Message()) +
                Line("figure 2: an earlier file is still at ./p0.png; it is not this figure"));
  EXPECT_EQ(ReadWholeFile(Path("p0.png")), from);

  run = Render({"--from", "p0.png", "--radius", "10,20", "-o", "r{radius}.bmp", "--manifest",
                "p4.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Line("the manifest p4.png is the --from file; give the manifest another "
                          "name"));
  EXPECT_EQ(ReadWholeFile(Path("p0.png")), from);
  EXPECT_FALSE(ReadWholeFile(Path("r10.bmp")));
}

// A set stopped by SIGINT, SIGTERM or SIGHUP at any moment stops in order: every file it made
// is listed in the manifest with its digest, no file is partial or unlisted, nothing
// temporary is left, and the process ends by the signal. The moment is chosen by how many
// files are there already, so the signals fall everywhere in the set.
TEST_F(SetRenderTest, ASignalStopsASetWithEveryFileListed) {
  constexpr int kRuns = 30;
  constexpr int kFigures = 300;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  std::mt19937 random(20261216);
  int stopped = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int sig = signals[run % 3];
    const std::size_t files_before_signal = random() % 250;
    SCOPED_TRACE("run " + std::to_string(run) + ", signal " + std::to_string(sig) + " after " +
                 std::to_string(files_before_signal) + " files");
    RemoveEverythingIn(dir_);
    std::vector<std::string> argv = {GRATINGS_RENDER_BINARY, "--radius",
                                     "1:" + std::to_string(kFigures) + ":1", "--format", "png",
                                     "--jobs", "2", "-q", "-o", "o/{index}.png", "--manifest",
                                     "m.csv"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    const std::string err_path = dir_ + "/../" + Leaf() + ".stderr";
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The signals at their default action, whatever this test inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : signals) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // Waits (bounded) until that many files are there or the set has ended.
    int wstatus = 0;
    bool ended = false;
    for (int polls = 0; polls < 12000; ++polls) {
      if (waitpid(pid, &wstatus, WNOHANG) == pid) {
        ended = true;
        break;
      }
      const auto names = NamesInFolder(Path("o"));
      if (names && names->size() >= files_before_signal) break;
      const timespec moment{0, 5000000};
      nanosleep(&moment, nullptr);
    }
    if (!ended) {
      kill(pid, sig);
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    }
    const std::string err = ReadWholeFile(err_path).value_or("");
    unlink(err_path.c_str());
    const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
    ASSERT_GE(rows.size(), 1u);
    std::set<std::string> listed;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 13u) << i;
      EXPECT_EQ(rows[i][0], std::to_string(i));
      EXPECT_EQ(rows[i][11], "ok");
      EXPECT_EQ(rows[i][12], Sha256Of(Path(rows[i][10]))) << rows[i][10];
      listed.insert(rows[i][10]);
    }
    std::set<std::string> on_disk;
    for (const std::string& name : NamesInFolder(Path("o")).value_or(std::set<std::string>{})) {
      on_disk.insert("o/" + name);
    }
    EXPECT_EQ(on_disk, listed);
    EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"m.csv", "o"}));
    if (WIFEXITED(wstatus)) {
      // The set was done before the signal came.
      EXPECT_EQ(WEXITSTATUS(wstatus), 0) << err;
      EXPECT_EQ(listed.size(), static_cast<std::size_t>(kFigures));
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    EXPECT_EQ(WTERMSIG(wstatus), sig);
    ++stopped;
    if (listed.size() < static_cast<std::size_t>(kFigures)) {
      const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
      EXPECT_EQ(err, Line("figures " + std::to_string(listed.size() + 1) + " to " +
                          std::to_string(kFigures) + " were not made: the set was stopped by " +
                          name));
    }
  }
  // Most runs must have been stopped midway for the test to say anything.
  EXPECT_GE(stopped, kRuns / 2);
}

// Threads the system refuses (here: a user's limit on processes, which root is not held to)
// are done without: the set says so once and makes every figure on the threads it has.
TEST_F(SetRenderTest, ASetGoesOnWithTheThreadsItGets) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the set as a user with a fresh limit";
  std::string why;
  std::vector<std::string> as_ordinary = AsOrdinaryUser(why);
  if (as_ordinary.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
  as_ordinary.insert(as_ordinary.end() - 1, {"/usr/bin/prlimit", "--nproc=20"});
  const RunResult run = RunAs(as_ordinary, {"--radius", "1:250:1", "--jobs", "128", "-o",
                                            "o/{index}.bmp", "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  // One line, "only N of the 128 threads ... goes on with N.", N below 128. (Read by hand:
  // GCC warns inside std::regex under the sanitizers.)
  const std::string start = "gratings-render: only ";
  ASSERT_TRUE(run.err.starts_with(start)) << run.err;
  const std::string running = run.err.substr(start.size(), run.err.find(' ', start.size()) -
                                                               start.size());
  ASSERT_FALSE(running.empty());
  ASSERT_EQ(running.find_first_not_of("0123456789"), std::string::npos) << run.err;
  EXPECT_EQ(run.err, start + running + " of the 128 threads asked for could be started; the "
                                       "set goes on with " + running + ".\n");
  EXPECT_LT(std::stoi(running), 128);
  const auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
  ASSERT_EQ(rows.size(), 251u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][11], "ok") << i;
  }
  EXPECT_EQ(NamesInFolder(Path("o")).value_or(std::set<std::string>{}).size(), 250u);
}

// A NUL byte and a right-to-left override in a cell are shown escaped, the line kept whole.
TEST_F(SetRenderTest, ErrorLinesShowEveryByteOfACell) {
  ASSERT_TRUE(WriteWholeFile(Path("t.csv"), std::string("radius\n1\0x\xe2\x80\xae" "2\n", 15)));
  const RunResult run = Render({"--params", "t.csv", "-o", "{index}.bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "gratings-render: t.csv, line 2: '1\\x00x\\xe2\\x80\\xae2' " +
                         EConvertError("").Message().substr(3) + ".\n");
}

// A file system that fills up in the middle of a set: each figure that does not fit fails
// with the old content kept; a manifest that does not fit stops the set, with every row
// complete and a line for each figure written but not listed and for those not made.
TEST_F(SetRenderTest, AFullDiskMidSetLeavesATrueRecord) {
  const std::string small = Path("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  struct Unmount {
    std::string point;
    ~Unmount() { umount2(point.c_str(), MNT_DETACH); }
  } unmount{small};

  // Figures on the full file system, the manifest elsewhere: 2 of 5 fit.
  RunResult run = Render({"--radius", "1:5:1", "--jobs", "1", "-o", "small/{index}.bmp",
                          "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 1);
  auto rows = CsvRows(ReadWholeFile(Path("m.csv")).value_or(""));
  ASSERT_EQ(rows.size(), 6u);
  int written = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 13u);
    if (rows[i][11] == "ok") {
      ++written;
      EXPECT_EQ(rows[i][12], Sha256Of(Path(rows[i][10])));
    } else {
      EXPECT_EQ(rows[i][11], EWriteError().Message());
      EXPECT_FALSE(ReadWholeFile(Path(rows[i][10])));
    }
  }
  EXPECT_EQ(written, 2);
  ASSERT_EQ(std::system(("rm -f '" + small + "'/*").c_str()), 0);

  // The manifest on a file system with room for a few rows: the set stops there.
  {
    std::string filler(2 * 1024 * 1024 - 8192, 'x');
    std::ofstream out(small + "/filler", std::ios::binary);
    out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
  }
  run = Render({"--radius", "1:400:1", "--jobs", "2", "--format", "png", "-o",
                "f/{index}.png", "--manifest", "small/m.csv"});
  EXPECT_EQ(run.status, 1);
  const std::string manifest = ReadWholeFile(small + "/m.csv").value_or("");
  ASSERT_TRUE(manifest.ends_with("\n"));
  rows = CsvRows(manifest);
  ASSERT_GT(rows.size(), 2u);
  ASSERT_LT(rows.size(), 401u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 13u) << i;
    EXPECT_EQ(rows[i][0], std::to_string(i));
    EXPECT_EQ(rows[i][12], Sha256Of(Path(rows[i][10])));
  }
  const std::uint64_t listed = rows.size() - 1;
  EXPECT_NE(run.err.find(Line("the manifest small/m.csv cannot be written (No space left on "
                              "device); the set stops")),
            std::string::npos)
      << run.err;
  // Every figure after the last row is either written and said to be unlisted, or not made.
  const std::size_t not_made = run.err.find(" not made: the set stopped");
  ASSERT_NE(not_made, std::string::npos) << run.err;
  std::uint64_t unlisted = 0;
  for (std::uint64_t n = listed + 1; n <= 400; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "f/%03llu.png", static_cast<unsigned long long>(n));
    if (!ReadWholeFile(Path(name))) break;
    EXPECT_NE(run.err.find("figure " + std::to_string(n) + ": " + name +
                           " was written but is not in the manifest"),
              std::string::npos)
        << run.err;
    ++unlisted;
  }
  EXPECT_NE(run.err.find("figures " + std::to_string(listed + unlisted + 1) +
                         " to 400 were not made"),
            std::string::npos)
      << run.err;
  // The figures made, the filler and the two manifests: nothing else.
  EXPECT_EQ(Files().size(), listed + unlisted + 3);
}


// Memory running out in the middle of a set (a limit on the address space, with many threads
// asked for): whatever the set manages, its record holds, and the pending rows are written.
// Where two threads make every figure, a thousand asked for make every figure too: threads
// that meet the limit stop, and others draw their figures.
TEST_F(SetRenderTest, MemoryRunningOutLeavesATrueRecord) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  const auto run_with = [&](const std::string& limit, const std::string& jobs) {
    RemoveEverythingIn(dir_);
    return RunProgram({"/usr/bin/prlimit", "--as=" + limit, GRATINGS_RENDER_BINARY, "--jobs",
                       jobs, "--radius", "1:60:1", "--format", "png", "-o", "o/{index}.png",
                       "--manifest", "o/m.csv", "-q"},
                      {.scratch = dir_ + "/../" + Leaf(), .folder = dir_});
  };
  int finished_with_many = 0;
  for (const char* limit : {"60000000", "100000000"}) {
    for (const char* jobs : {"2", "128", "1024"}) {
      SCOPED_TRACE(std::string("limit ") + limit + ", --jobs " + jobs);
      const RunResult run = run_with(limit, jobs);
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
      ExpectTrueRecord(dir_, ReadWholeFile(Path("o/m.csv")).value_or(""), "o", run.err,
                       run.status == 0, 60);
      if (run.status != 0) {
        EXPECT_FALSE(run.err.empty());
        continue;
      }
      if (std::string(jobs) != "2") ++finished_with_many;
    }
  }
  // Fewer threads rather than fewer figures: where two threads make the set, many do.
  for (int again = 0; again < 3; ++again) {
    if (run_with("60000000", "2").status != 0) continue;
    const RunResult many = run_with("60000000", "1024");
    EXPECT_EQ(many.status, 0) << many.err;
  }
  EXPECT_GT(finished_with_many, 0);
}

// A file size limit that the manifest reaches: the write fails instead of ending the process,
// no row is cut, every figure made after the last row is named, and the status is 1.
TEST_F(SetRenderTest, AFileSizeLimitLeavesATrueRecord) {
  const RunResult run = RunProgram(
      {"/usr/bin/prlimit", "--fsize=8192", GRATINGS_RENDER_BINARY, "--jobs", "2", "--radius",
       "1:100:1", "--format", "png", "-o", "o/{index}.png", "--manifest", "m.csv", "-q"},
      {.scratch = dir_ + "/../" + Leaf(), .folder = dir_});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string manifest = ReadWholeFile(Path("m.csv")).value_or("");
  EXPECT_LT(CsvRows(manifest).size(), 101u);
  EXPECT_NE(run.err.find("the manifest m.csv cannot be written (File too large); the set stops"),
            std::string::npos)
      << run.err;
  ExpectTrueRecord(dir_, manifest, "o", run.err, false, 100);
}

// A figure whose name reaches the manifest's pipe (a link to a named pipe, /dev/fd/1 with the
// manifest on standard output) is refused as a regular-file manifest is: nothing but rows
// goes into the manifest's stream.
TEST_F(SetRenderTest, NoFigureIsWrittenIntoTheManifestsStream) {
  ASSERT_EQ(mkfifo(Path("m.fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("m.fifo", Path("link1").c_str()), 0);
  const int reader = open(Path("m.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string stream;
  std::thread drain([&] {
    char buffer[65536];
    for (;;) {
      pollfd ready{reader, POLLIN, 0};
      poll(&ready, 1, 100);
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) stream.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 && (ready.revents & POLLHUP) != 0) break;
    }
  });
  const RunResult run = Render({"--radius", "1,2", "-o", "link{radius}", "--manifest", "m.fifo"});
  drain.join();
  close(reader);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Line("figure 1: link1 is the manifest; give the manifest another name"));
  ASSERT_TRUE(stream.starts_with("index,")) << stream.substr(0, 40);
  const auto rows = CsvRows(stream);
  ASSERT_EQ(rows.size(), 3u) << stream.size() << " bytes";
  EXPECT_EQ(rows[2][12], Sha256Of(Path("link2")));

  // Standard output a pipe, the manifest on it, a figure named /dev/fd/1.
  const std::string command = "cd '" + dir_ + "' && exec '" GRATINGS_RENDER_BINARY
                              "' --radius 1,2 -o '/dev/fd/{radius}' --manifest - 2>err.txt";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // (Figure 2 goes to standard error, the file err.txt, after what is there.)
  EXPECT_NE(ReadWholeFile(Path("err.txt")).value_or("").find(
                Line("figure 1: /dev/fd/1 is the manifest; give the manifest another name")),
            std::string::npos);
  ASSERT_TRUE(out.starts_with("index,")) << out.substr(0, 40);
  EXPECT_EQ(CsvRows(out).size(), 3u) << out.size() << " bytes";
}

// The first SIGTERM stops a set within a bounded time whatever it waits on: a figure's named
// pipe that nobody reads, or a manifest pipe whose reader stopped reading. Every file made is
// listed or named, and the process ends by the signal.
TEST_F(SetRenderTest, TheFirstSignalStopsASetThatWaitsOnAPipe) {
  for (const bool manifest_pipe : {false, true}) {
    SCOPED_TRACE(manifest_pipe ? "the manifest's reader stopped reading"
                               : "a figure's pipe has no reader");
    RemoveEverythingIn(dir_);
    ASSERT_EQ(mkdir(Path("o").c_str(), 0755), 0);
    int reader = -1;
    std::vector<std::string> argv = {GRATINGS_RENDER_BINARY, "--jobs", "2", "--format", "png",
                                     "-q", "-o", "o/{index}.png"};
    if (manifest_pipe) {
      ASSERT_EQ(mkfifo(Path("m.fifo").c_str(), 0644), 0);
      reader = open(Path("m.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      fcntl(reader, F_SETPIPE_SZ, 4096);  // the smallest pipe: full after a few rows
      argv.insert(argv.end(), {"--radius", "1:1000:1", "--manifest", "m.fifo"});
    } else {
      ASSERT_EQ(mkfifo(Path("o/001.png").c_str(), 0644), 0);
      argv.insert(argv.end(), {"--radius", "1:100:1", "--manifest", "m.csv"});
    }
    const std::string err_path = dir_ + "/../" + Leaf() + ".stderr";
    const pid_t pid = Start(argv, err_path);
    ASSERT_GT(pid, 0);
    if (manifest_pipe) {
      // Until the pipe is full: the set then waits on the manifest.
      for (int polls = 0; polls < 6000; ++polls) {
        int queued = 0;
        if (ioctl(reader, FIONREAD, &queued) == 0 &&
            queued >= fcntl(reader, F_GETPIPE_SZ) - 256) {
          break;
        }
        const timespec moment{0, 10000000};
        nanosleep(&moment, nullptr);
      }
    } else {
      // Until the figures after the first have filled the set's window: it waits on figure 1.
      WaitForFiles(pid, "o", 30);
    }
    kill(pid, SIGTERM);
    const std::optional<int> wstatus = WaitForEnd(pid, 10);
    std::string manifest;
    if (manifest_pipe) {
      char buffer[65536];
      for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
        manifest.append(buffer, static_cast<std::size_t>(n));
      }
      close(reader);
    } else {
      manifest = ReadWholeFile(Path("m.csv")).value_or("");
    }
    const std::string err = ReadWholeFile(err_path).value_or("");
    unlink(err_path.c_str());
    ASSERT_TRUE(wstatus);
    ASSERT_TRUE(WIFSIGNALED(*wstatus)) << err;
    EXPECT_EQ(WTERMSIG(*wstatus), SIGTERM);
    EXPECT_NE(err.find("not made: the set was stopped by SIGTERM"), std::string::npos) << err;
    ExpectTrueRecord(dir_, manifest, "o", err, false, 0);
  }
}

// A manifest removed while the set runs (by itself, or with its folder) is a record lost: the
// set says so, names the figures made after it, and does not exit 0.
TEST_F(SetRenderTest, AManifestRemovedMidSetIsSaidToBeLost) {
  for (const bool with_folder : {false, true}) {
    SCOPED_TRACE(with_folder ? "the folder removed" : "the manifest unlinked");
    RemoveEverythingIn(dir_);
    const std::string manifest = with_folder ? "o/m.csv" : "m.csv";
    const std::string err_path = dir_ + "/../" + Leaf() + ".stderr";
    const pid_t pid = Start({GRATINGS_RENDER_BINARY, "--jobs", "2", "--format", "png", "-q",
                             "--radius", "1:400:1", "-o", "o/{index}.png", "--manifest",
                             manifest},
                            err_path);
    ASSERT_GT(pid, 0);
    WaitForFiles(pid, "o", 20);
    if (with_folder) {
      // Removed whole, files made meanwhile included.
      for (int tries = 0; tries < 100; ++tries) {
        std::error_code error;
        std::filesystem::remove_all(Path("o"), error);
        if (!error) break;
      }
    } else {
      ASSERT_EQ(unlink(Path("m.csv").c_str()), 0);
    }
    const std::optional<int> wstatus = WaitForEnd(pid, 120);
    const std::string err = ReadWholeFile(err_path).value_or("");
    unlink(err_path.c_str());
    ASSERT_TRUE(wstatus);
    ASSERT_TRUE(WIFEXITED(*wstatus)) << err;
    EXPECT_EQ(WEXITSTATUS(*wstatus), 1) << err;
    EXPECT_NE(err.find("gratings-render: the manifest " + manifest +
                       " was removed while the set ran"),
              std::string::npos)
        << err;
    // Nothing lists the files now on disk: each is named.
    ExpectTrueRecord(dir_, "", "o", err, false, 0);
  }
}

// A program traced by strace cannot have its leaks checked (the sanitizer build's leak checker
// stops under ptrace), so the traced renderer runs without it; other builds ignore the variable.
constexpr const char* kNoLeakCheckUnderTrace = "ASAN_OPTIONS=detect_leaks=0";

// Figures sent to a device (here through links to /dev/null) are not flushed: no machine-wide
// sync, no syncfs for them.
TEST_F(SetRenderTest, FiguresSentToADeviceAreNotFlushed) {
  for (int i = 1; i <= 100; ++i) {
    ASSERT_EQ(symlink("/dev/null", Path("n" + std::to_string(i)).c_str()), 0);
  }
  const RunResult run = RunProgram(
      {"/usr/bin/strace", "-f", "-qq", "-o", Path("trace.txt"), "-e", "trace=sync,syncfs",
       "-E", kNoLeakCheckUnderTrace, GRATINGS_RENDER_BINARY, "--radius", "1:100:1", "--format",
       "png", "-o", "n{index}", "--manifest", "m.csv"},
      {.scratch = dir_ + "/../" + Leaf(), .folder = dir_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadWholeFile(Path("trace.txt")).value_or("");
  // One syncfs at most: the manifest's file system, before its rows.
  EXPECT_EQ(trace.find("sync("), std::string::npos) << trace;
}

// Two sets at once with one manifest: the second is refused before it changes anything, so
// the first set's record and files stay its own.
TEST_F(SetRenderTest, ASecondSetWithTheSameManifestIsRefused) {
  ASSERT_TRUE(WriteWholeFile(Path("m.csv"), "the first set's rows\n"));
  const int held = open(Path("m.csv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // as the first set holds it
  RunResult run = Render({"--radius", "10,20", "-o", "r{radius}.bmp", "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Line("the manifest m.csv is being written by another set; wait for it to "
                          "end, or give this set another manifest"));
  EXPECT_EQ(ReadWholeFile(Path("m.csv")), "the first set's rows\n");
  EXPECT_EQ(NamesInFolder(dir_), (std::set<std::string>{"m.csv"}));
  close(held);
  // Once the first has ended, the set runs.
  run = Render({"--radius", "10,20", "-o", "r{radius}.bmp", "--manifest", "m.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CsvRows(ReadWholeFile(Path("m.csv")).value_or("")).size(), 3u);
}

// A set run again over its own files replaces them in batches: new files written, flushed
// together, renamed over the old ones and the folders flushed together, a few flushes for the
// whole set instead of two a file. Each file is the new figure, with the old one's mode, and
// the manifest lists it.
TEST_F(SetRenderTest, ARerunReplacesItsFilesWithFewFlushes) {
  const std::vector<std::string> args = {"--radius", "1:100:1", "--format", "png", "--jobs", "2",
                                         "-q", "-o", "o/{index}.png", "--manifest", "m.csv"};
  RunResult run = Render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(chmod(Path("o/007.png").c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(stat(Path("o/007.png").c_str(), &before), 0);
  std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-qq", "-c", "-o",
                                     dir_ + "/../" + Leaf() + ".trace", "-e",
                                     "trace=fsync,fdatasync,syncfs,sync", "-E",
                                     kNoLeakCheckUnderTrace, GRATINGS_RENDER_BINARY};
  std::vector<std::string> again = args;
  again.insert(again.begin(), {"--inset-period", "6"});  // other figures under the same names
  traced.insert(traced.end(), again.begin(), again.end());
  run = RunProgram(std::move(traced), {.scratch = dir_ + "/../" + Leaf(), .folder = dir_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadWholeFile(dir_ + "/../" + Leaf() + ".trace").value_or("");
  unlink((dir_ + "/../" + Leaf() + ".trace").c_str());
  // "% time seconds usecs/call calls errors syscall" rows; the calls are the fourth column.
  // Flushes of single files (fsync, fdatasync): only the manifest's at its end, where each
  // replaced file used to take two. (The batches' syncfs calls depend on the time the set
  // takes, a batch being at most a second's figures; the benchmark counts them.)
  int flushes = 0;
  std::istringstream rows(trace);
  for (std::string line; std::getline(rows, line);) {
    std::istringstream cells(line);
    std::vector<std::string> cell;
    for (std::string c; cells >> c;) cell.push_back(c);
    if (cell.size() >= 5 && (cell.back() == "fsync" || cell.back() == "fdatasync")) {
      flushes += std::stoi(cell[3]);
    }
  }
  EXPECT_EQ(flushes, 1) << trace;  // two a file before: 200
  EXPECT_NE(trace.find("syncfs"), std::string::npos) << trace;
  ExpectTrueRecord(dir_, ReadWholeFile(Path("m.csv")).value_or(""), "o", run.err, true, 100);
  EXPECT_EQ(Single({"--inset-period", "6", "--radius", "7"}, "png"),
            ReadWholeFile(Path("o/007.png")));
  struct stat after;
  ASSERT_EQ(stat(Path("o/007.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
  EXPECT_EQ(NamesInFolder(Path("o")).value_or(std::set<std::string>{}).size(), 100u);
}

}  // namespace
}  // namespace gratings
