// End-to-end tests of gratings-render: each runs the built program and checks its exit status,
// its one error line and the file it writes (or does not write) against the figure drawn here
// in the test's own process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/error_line.h"
#include "cli/set_command.h"
#include "parameters/figure_texts.h"
#include "parameters/parameter_text.h"
#include "figure/figure_params.h"
#include "figure/raster.h"
#include "runtime/error_box_text.h"
#include "runtime/errors.h"
#include "saving/bmp_encoder.h"
#include "saving/png_encoder.h"
#include "saving/png_reader.h"
#include "support/bmp_file.h"
#include "support/drawn.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace gratings {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The picture file of the figure as the window draws it once on a new picture.
std::string FileOf(const TFigureParams& params) {
  return ExpectedBmpFile(*DrawnFigure(params).raster);
}

class RenderTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Full(name); }

  // Runs gratings-render with `args`; its standard output and error go to files (standard
  // output to `stdout_path` when one is given, e.g. /dev/full).
  RunResult Render(const std::vector<std::string>& args, const std::string& stdout_path = "") {
    std::vector<std::string> argv = {GRATINGS_RENDER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(std::move(argv),
                      {.scratch = folder_.Path() + "/", .stdout_file = stdout_path});
  }

  bool Exists(const std::string& name) const {
    struct stat st;
    return lstat(Path(name).c_str(), &st) == 0;
  }

  TempFolder folder_{"gratings-render-test"};
};

TEST_F(RenderTest, DefaultsGiveTheWindowsFirstFigure) {
  const RunResult run = Render({"-o", Path("a.bmp")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  const std::optional<std::string> file = ReadWholeFile(Path("a.bmp"));
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size(), 750054u);
  EXPECT_EQ(file->substr(0, 54), ExpectedBmpHeader());
  EXPECT_EQ(file->substr(54, 3), "\x80\x80\x80");
  EXPECT_EQ(*file, FileOf(TFigureParams{}));
}

// Each option reaches its own field: every option here changes the picture, and the file must
// equal the figure drawn with exactly these values.
TEST_F(RenderTest, OptionsReachTheirFields) {
  struct Case {
    std::vector<std::string> args;
    TFigureParams params;
  };
  const TFigureParams all{.Pattern = kPatternHorizontal, .InsetLow = 10, .InsetHigh = 200,
                          .SurroundLow = 40, .SurroundHigh = 220, .InsetPeriod = 6,
                          .SurroundPeriod = 50, .Radius = 130, .Background = 30};
  const TFigureParams plaid{.Pattern = kPatternPlaid};
  const TFigureParams negative_radius{.Radius = -5};
  const Case cases[] = {
      {{"--pattern", "horizontal", "--inset-low", "10", "--inset-high=200", "--surround-low",
        "$28", "--surround-high", "0xDC", "--inset-period", " 6", "--surround-period", "+50",
        "--radius", "130", "--background", "x1e"},
       all},
      {{"--pattern=plaid"}, plaid},
      {{"--pattern", "vertical"}, TFigureParams{}},
      {{"--radius", "-5"}, negative_radius},
      {{"--radius=-5"}, negative_radius},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", Path("f.bmp")});
    const RunResult run = Render(args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.err, "") << args[0];
    EXPECT_EQ(ReadWholeFile(Path("f.bmp")), FileOf(c.params)) << args[0];
  }
  EXPECT_NE(FileOf(all), FileOf(TFigureParams{}));
}

TEST_F(RenderTest, DashWritesToStandardOutput) {
  const RunResult run = Render({"--pattern", "plaid", "-o", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  TFigureParams plaid;
  plaid.Pattern = kPatternPlaid;
  EXPECT_EQ(run.out, FileOf(plaid));
}

TEST_F(RenderTest, PngHoldsTheSamePixels) {
  for (const std::string name : {"f.png", "-"}) {
    const std::string output = name == "-" ? name : Path(name);
    const RunResult run = Render({"--format", "png", "--radius", "180", "-o", output});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string bytes = name == "-" ? run.out : ReadWholeFile(Path(name)).value_or("");
    std::unique_ptr<Raster> decoded;
    ASSERT_NO_THROW(decoded = DecodePng(Bytes(bytes))) << name;
    TFigureParams params;
    params.Radius = 180;
    const Drawn drawn = DrawnFigure(params);
    int mismatches = 0;
    for (int y = 0; y < 500; ++y) {
      for (int x = 0; x < 500; ++x) {
        if (!(decoded->Pixel(x, y) == drawn.raster->Pixel(x, y))) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
}

// A text that does not convert: exit status 2, the window's message for the first bad text in
// the window's reading order, nothing written.
TEST_F(RenderTest, TextsThatDoNotConvert) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--inset-low", "12 "}, "gratings-render: '12 ' は数値ではありません.\n"},
      {{"--background="}, "gratings-render: '' は数値ではありません.\n"},
      {{"--radius", "\xEF\xBC\x91"}, "gratings-render: '\xEF\xBC\x91' は数値ではありません.\n"},
      {{"--surround-period", "-$20"}, "gratings-render: '-$20' は数値ではありません.\n"},
      {{"--radius", "2147483648"}, "gratings-render: '2147483648' は数値ではありません.\n"},
      // Two bad texts: the one read first is reported, whatever the order on the line.
      {{"--radius", "r", "--inset-low", "l"}, "gratings-render: 'l' は数値ではありません.\n"},
      {{"--background", "b", "--inset-period", "p"},
       "gratings-render: 'p' は数値ではありません.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", Path("f.bmp")});
    const RunResult run = Render(args);
    EXPECT_EQ(run.status, 2) << c.line;
    EXPECT_EQ(run.err, c.line);
    EXPECT_FALSE(Exists("f.bmp")) << c.line;
  }
}

TEST_F(RenderTest, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {"--pattern", "diagonal", "-o", Path("f.bmp")},
      {"--format", "jpg", "-o", Path("f.bmp")},
      {"--no-such-option", "-o", Path("f.bmp")},
      {"-o", Path("f.bmp"), "extra"},
      {"--radius"},
      {"-o"},
      {},
  };
  for (const std::vector<std::string>& args : cases) {
    const RunResult run = Render(args);
    const std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err.rfind("gratings-render: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_FALSE(Exists("f.bmp")) << shown;
  }
}

// A period of 0 stops the drawing part-way: without --keep-partial nothing is written (an
// existing file is left alone); with it the picture as painted so far is written. Both exit 1.
TEST_F(RenderTest, APeriodOfZero) {
  TFigureParams params;
  params.InsetPeriod = 0;
  const Drawn drawn = DrawnFigure(params);
  ASSERT_TRUE(!drawn.error.empty()) << "a period of 0 should stop the drawing";
  ASSERT_FALSE(*drawn.raster == *Drawn().raster)
      << "the surround should be painted before the stop";
  const std::string line = "gratings-render: " + ErrorBoxText(drawn.error) + "\n";

  std::ofstream(Path("old.bmp")) << "previous";
  RunResult run = Render({"--inset-period", "0", "-o", Path("old.bmp")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, line);
  EXPECT_EQ(ReadWholeFile(Path("old.bmp")), "previous");

  run = Render({"--inset-period", "0", "-o", "-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");

  run = Render({"--inset-period", "0", "--keep-partial", "-o", Path("old.bmp")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, line);
  EXPECT_EQ(ReadWholeFile(Path("old.bmp")), ExpectedBmpFile(*drawn.raster));
}

TEST_F(RenderTest, AnUnwritablePath) {
  const std::string name = Path("no-such-folder/f.bmp");
  const RunResult run = Render({"-o", name});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gratings-render: ファイル " + name + " を作成できません.\n");
  EXPECT_FALSE(Exists("no-such-folder"));
}

TEST_F(RenderTest, HelpAndVersion) {
  RunResult run = Render({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* name : {"--pattern", "--inset-low", "--inset-high", "--surround-low",
                           "--surround-high", "--inset-period", "--surround-period", "--radius",
                           "--background", "--output", "--format", "--keep-partial",
                           "Examples:"}) {
    EXPECT_NE(run.out.find(name), std::string::npos) << name;
  }
  run = Render({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("gratings-render ") + GRATINGS_VERSION + "\n");
}

// Texts with line breaks, terminal escapes, C1 controls and bytes that are not UTF-8 end up
// escaped: the error is exactly one line, and no control byte reaches the terminal.
TEST_F(RenderTest, ErrorsAreOneLineWithoutControlBytes) {
  const std::vector<std::string> cases[] = {
      {"--radius", "1\n2"},
      {"--radius", "\x1b[31m"},
      {"--inset-low", "\r\t\x7f\x00"},
      {"--background", "\xc2\x85\xc2\x9b" "2J"},
      {"--surround-high", "\xff\xfe\xe3\x81"},
      {"--pattern", "plaid\n"},
      {"--format", "\x1b]0;title\x07"},
      {"--no-such\n", "1"},
      {"-o", "f.bmp", "extra\x1b"},
      {"--inset-period", "0"},  // a drawing error, written to a file whose name needs escapes
  };
  for (std::vector<std::string> args : cases) {
    if (args.size() == 2) args.insert(args.end(), {"-o", Path("no-such-\xff-folder/f\n.bmp")});
    const RunResult run = Render(args);
    EXPECT_NE(run.status, 0) << EscapeForLine(args[1]);
    ASSERT_FALSE(run.err.empty()) << EscapeForLine(args[1]);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << EscapeForLine(run.err);
    EXPECT_EQ(run.err.rfind("gratings-render: ", 0), 0u) << EscapeForLine(run.err);
    // Without its backslashes, the line is one that needs no escape at all: printable UTF-8.
    std::string line = run.err.substr(0, run.err.size() - 1);
    std::erase(line, '\\');
    EXPECT_EQ(EscapeForLine(line), line) << "a byte needs escaping: " << EscapeForLine(line);
  }
  RunResult run = Render({"--radius", "1\n2", "-o", Path("f.bmp")});
  EXPECT_EQ(run.err, "gratings-render: '1\\n2' は数値ではありません.\n");
  run = Render({"--radius", "5", "-o", Path("missing/a\xff\x1b.bmp")});
  EXPECT_EQ(run.err,
            "gratings-render: ファイル " + Path("missing/a\\xff\\x1b.bmp") + " を作成できません.\n");
}

// The output name is used byte for byte: a name that is not UTF-8 names exactly that file.
TEST_F(RenderTest, OutputNameIsBytes) {
  const std::string name = "a\xff\xfe b.bmp";
  const RunResult run = Render({"-o", Path(name)});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadWholeFile(Path(name)), FileOf(TFigureParams{}));
}

TEST_F(RenderTest, LostHelpOrVersionIsAnError) {
  for (const char* option : {"--help", "--version"}) {
    const RunResult run = Render({option}, "/dev/full");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err, "gratings-render: write error: No space left on device.\n") << option;
  }
}

// The name's suffix decides the format (in any case); --format decides where the name says
// nothing; a name and a --format that disagree are a usage error naming both.
TEST_F(RenderTest, TheNamesSuffixDecidesTheFormat) {
  struct Case {
    std::string name;
    std::string format;  // empty: no --format
    std::string written;  // "bmp", "png", or "" for the usage error
  };
  const Case cases[] = {
      {"a.png", "", "png"},          {"b.PNG", "", "png"},        {"c.bmp", "", "bmp"},
      {"d.Bmp", "", "bmp"},          {"e", "", "bmp"},            {"f.img", "", "bmp"},
      {"g.img", "png", "png"},       {"h", "png", "png"},         {"i.png", "png", "png"},
      {"j.bmp", "bmp", "bmp"},       {"k.png", "bmp", ""},        {"l.BMP", "png", ""},
      {"set/{radius}.png", "", "png"}, {"set/{radius}.bmp", "png", ""},
  };
  const std::string png_signature = "\x89PNG\r\n\x1a\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " --format " + c.format);
    std::vector<std::string> args = {"-o", Path(c.name)};
    const bool set = c.name.find('{') != std::string::npos;
    if (set) args.insert(args.end(), {"--radius", "10,20"});
    if (!c.format.empty()) args.insert(args.end(), {"--format", c.format});
    const RunResult run = Render(args);
    if (c.written.empty()) {
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find(" ends in ."), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("--format asks for " + c.format), std::string::npos) << run.err;
      EXPECT_FALSE(Exists(c.name));
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    std::string file = c.name;
    if (set) file.replace(file.find("{radius}"), 8, "20");
    const std::string bytes = ReadWholeFile(Path(file)).value_or("");
    EXPECT_EQ(bytes.starts_with(png_signature), c.written == "png");
    EXPECT_EQ(bytes.starts_with("BM"), c.written == "bmp");
  }
  // Standard output has no name: --format decides.
  const RunResult run = Render({"--format", "png", "-o", "-"});
  EXPECT_TRUE(run.out.starts_with(png_signature));
}

// Standard output closed when the program starts: what is asked of it fails in one line,
// rather than vanishing into the /dev/null put in its place.
TEST_F(RenderTest, OutputAskedOfAClosedStandardOutputFails) {
  const std::string closed = ErrorLine(kStandardOutputClosed) + "\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"--version"},
      {"-o", "-"},
      {"--radius", "10,20", "-o", Path("r{radius}.bmp"), "--manifest", "-"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-",
                                     GRATINGS_RENDER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = RunProgram(std::move(argv), {.scratch = folder_.Path() + "/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, closed);
  }
  EXPECT_FALSE(Exists("r10.bmp"));
}

// A reader that goes away after taking what it wanted of --help (`--help | head -1`) ends the
// program quietly; a figure that cannot be delivered stays an error.
TEST_F(RenderTest, AReaderThatLeavesEndsHelpQuietly) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);  // nobody reads: the first write fails with EPIPE
  const std::string gone = "/proc/self/fd/" + std::to_string(p[1]);
  for (const char* option : {"--help", "--version"}) {
    const RunResult run = Render({option}, gone);
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.err, "") << option;
  }
  const RunResult run = Render({"-o", "-"}, gone);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ErrorLine(EWriteError(EPIPE).Message()) + "\n");
  close(p[1]);
}

// --manifest - writes the manifest to standard output, the figures to their files.
TEST_F(RenderTest, ADashManifestGoesToStandardOutput) {
  const RunResult run = Render({"--radius", "10,20", "-o", Path("r{radius}.bmp"), "--manifest", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("index,pattern,")) << run.out;
  EXPECT_NE(run.out.find("\n2,vertical,"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
  EXPECT_FALSE(Exists("-"));
  EXPECT_TRUE(Exists("r20.bmp"));
}

std::optional<std::string> PngText(const std::string& png, const std::string& keyword) {
  for (const gratings::PngText& chunk : ReadPngTexts(Bytes(png))) {
    if (chunk.keyword == keyword) return chunk.text;
  }
  return std::nullopt;
}

// A PNG keeps the nine texts as given; --from draws the same figure from them, as BMP or
// PNG, and options given next to it override single texts.
TEST_F(RenderTest, PngRemembersItsTexts) {
  RunResult run = Render({"--pattern", "plaid", "--radius", "  0x50", "--inset-period=+6",
                          "--background", "$80", "--format", "png", "-o", Path("a.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string a = ReadWholeFile(Path("a.png")).value_or("");
  const std::string a_texts =
      "pattern=plaid\ninset-low=0\ninset-high=255\nsurround-low=0\nsurround-high=255\n"
      "inset-period=+6\nsurround-period=32\nradius=  0x50\nbackground=$80\n";
  EXPECT_EQ(PngText(a, "gratings-parameters"), a_texts);
  EXPECT_EQ(PngText(a, "Software"), std::string("gratings-render ") + GRATINGS_VERSION);

  TFigureParams params{.Pattern = kPatternPlaid, .InsetPeriod = 6, .Radius = 80,
                       .Background = 128};
  const Drawn drawn = DrawnFigure(params);
  EXPECT_TRUE(*DecodePng(Bytes(a)) == *drawn.raster);

  run = Render({"--from", Path("a.png"), "-o", Path("b.bmp")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(Path("b.bmp")), FileOf(params));

  run = Render({"--from", Path("a.png"), "--format", "png", "-o", Path("c.png")});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string c = ReadWholeFile(Path("c.png")).value_or("");
  EXPECT_TRUE(*DecodePng(Bytes(c)) == *drawn.raster);
  EXPECT_EQ(PngText(c, "gratings-parameters"), a_texts);

  run = Render({"--radius", "30", "--from", Path("a.png"), "--pattern=vertical", "--format=png",
                "-o", Path("d.png")});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string d = ReadWholeFile(Path("d.png")).value_or("");
  params.Pattern = kPatternVertical;
  params.Radius = 30;
  EXPECT_TRUE(*DecodePng(Bytes(d)) == *DrawnFigure(params).raster);
  std::string d_texts = a_texts;
  d_texts.replace(d_texts.find("plaid"), 5, "vertical");
  d_texts.replace(d_texts.find("  0x50"), 6, "30");
  EXPECT_EQ(PngText(d, "gratings-parameters"), d_texts);
}

// A file --from cannot take the texts from: exit 2, one line naming the file, nothing written.
TEST_F(RenderTest, FromAFileWithoutTexts) {
  const auto white = std::make_unique<Raster>();
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  write("plain.png", EncodePng(*white));
  write("other.png", EncodePng(*white, std::vector<gratings::PngText>{{"Comment", "radius=5\n"}}));
  write("bad.png", EncodePng(*white, std::vector<gratings::PngText>{
                                         {"gratings-parameters", "radius=5\n"}}));
  FigureTexts ranged;
  ranged[*ParameterIndex("radius")] = "1:4294967295:1";
  write("range.png", EncodePng(*white, std::vector<gratings::PngText>{
                                           {"gratings-parameters", FormatParameterText(ranged)}}));
  ASSERT_TRUE(WriteWholeFile(Path("picture.bmp"), ExpectedBmpFile(*white)));
  const std::string good = FormatParameterText(FigureTexts{});
  write("two.png", EncodePng(*white, std::vector<gratings::PngText>{
                                         {"gratings-parameters", good},
                                         {"Software", "s"},
                                         {"gratings-parameters", good + "radius=7\n"}}));
  std::vector<std::uint8_t> idat_damaged =
      EncodePng(*white, std::vector<gratings::PngText>{{"gratings-parameters", good}});
  const std::string as_text(idat_damaged.begin(), idat_damaged.end());
  ASSERT_NE(as_text.find("IDAT"), std::string::npos);
  idat_damaged[as_text.find("IDAT") + 6] ^= 0x01;  // a bit of the image data, checksum kept
  write("idat.png", idat_damaged);
  write("large.png", EncodePng(*white, std::vector<gratings::PngText>{
                                           {"gratings-parameters", std::string(1 << 20, 'x')}}));
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {"plain.png", "holds no gratings-parameters text"},
      {"other.png", "holds no gratings-parameters text"},
      {"bad.png", "gratings-parameters has no 'pattern' line"},
      {"range.png", "gratings-parameters holds a list or a range ('1:4294967295:1')"},
      {"two.png", "' holds two gratings-parameters texts (chunks 2 and 4)"},
      {"idat.png", "' is a damaged PNG file (PNG: a chunk's checksum does not match)"},
      {"large.png", "' is not a readable PNG file (PNG text: the texts read pass 1 MiB"},
      {"picture.bmp", "is not a readable PNG file"},
      {"missing.png", "cannot read"},
  };
  for (const Case& c : cases) {
    const RunResult run = Render({"--from", Path(c.file), "-o", Path("f.bmp")});
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_NE(run.err.find(Path(c.file)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(Exists("f.bmp")) << c.file;
  }
}

// Texts taken from a file are converted like texts given on the command line.
TEST_F(RenderTest, FromAFileWithATextThatDoesNotConvert) {
  FigureTexts texts;
  texts[*ParameterIndex("radius")] = "12 ";
  const auto white = std::make_unique<Raster>();
  const std::vector<std::uint8_t> png = EncodePng(
      *white, std::vector<gratings::PngText>{{"gratings-parameters", FormatParameterText(texts)}});
  std::ofstream(Path("a.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  RunResult run = Render({"--from", Path("a.png"), "-o", Path("f.bmp")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "gratings-render: '12 ' は数値ではありません.\n");
  EXPECT_FALSE(Exists("f.bmp"));
  run = Render({"--from", Path("a.png"), "--radius", "12", "-o", Path("f.bmp")});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Our PNG with its parameter chunk rewritten as another program may save it: as zTXt or iTXt
// (compressed), or as a tEXt chunk whose data no longer matches its checksum.
enum class Rewrite { kZtxt, kItxt, kDamaged };
std::string RewriteParameterChunk(const std::string& png, Rewrite how) {
  const std::string keyword = "gratings-parameters";
  const std::size_t data = png.find(std::string("tEXt") + keyword + '\0');
  if (data == std::string::npos) return {};
  const std::size_t start = data - 4;  // the chunk's length field
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(png[at])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(png[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(png[at + 2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(png[at + 3])};
  };
  const std::uint32_t length = be32(start);
  const std::size_t end = start + 12 + length;
  if (how == Rewrite::kDamaged) {
    std::string damaged = png;
    damaged[data + 4 + keyword.size() + 2] ^= 0x01;  // one bit of the text, checksum kept
    return damaged;
  }
  const std::string text = png.substr(data + 4 + keyword.size() + 1, length - keyword.size() - 1);
  uLongf packed_size = compressBound(text.size());
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(packed_size);
  std::string body = how == Rewrite::kZtxt ? "zTXt" + keyword + '\0' + '\0'
                                           : "iTXt" + keyword + '\0' + '\1' + '\0' + '\0' + '\0';
  body += packed;
  const auto put32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  std::string chunk;
  put32(chunk, static_cast<std::uint32_t>(body.size() - 4));
  chunk += body;
  put32(chunk, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  return png.substr(0, start) + chunk + png.substr(end);
}

// --from reads the parameters from a compressed text chunk as from a plain one, and calls a
// chunk whose checksum does not match damaged rather than absent.
TEST_F(RenderTest, FromReadsCompressedTextsAndCallsADamagedChunkDamaged) {
  RunResult run = Render({"--radius", "77", "--pattern", "plaid", "--format", "png", "-o",
                          Path("a.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = ReadWholeFile(Path("a.png")).value_or("");
  run = Render({"--from", Path("a.png"), "-o", Path("expected.bmp")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected = ReadWholeFile(Path("expected.bmp")).value_or("");
  for (const Rewrite how : {Rewrite::kZtxt, Rewrite::kItxt}) {
    SCOPED_TRACE(static_cast<int>(how));
    const std::string rewritten = RewriteParameterChunk(png, how);
    ASSERT_FALSE(rewritten.empty());
    ASSERT_EQ(rewritten.find("tEXtgratings-parameters"), std::string::npos);
    ASSERT_TRUE(WriteWholeFile(Path("r.png"), rewritten));
    run = Render({"--from", Path("r.png"), "-o", Path("r.bmp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadWholeFile(Path("r.bmp")) == expected);
  }
  ASSERT_TRUE(WriteWholeFile(Path("d.png"), RewriteParameterChunk(png, Rewrite::kDamaged)));
  run = Render({"--from", Path("d.png"), "-o", Path("d.bmp")});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("gratings-render: '" + Path("d.png") +
                                  "' is a damaged PNG file (")) << run.err;
  EXPECT_FALSE(Exists("d.bmp"));
}

// The pixels of a BMP file as Pillow gives them: red-green-blue, rows top to bottom.
std::string RgbOfBmp(const std::string& bmp) {
  std::string rgb;
  for (int y = 0; y < Raster::kHeight; ++y) {
    const std::size_t row = 54 + static_cast<std::size_t>(Raster::kHeight - 1 - y) * Raster::kRowBytes;
    for (int i = 0; i < Raster::kRowBytes; i += 3) {
      rgb += bmp[row + i + 2];
      rgb += bmp[row + i + 1];
      rgb += bmp[row + i];
    }
  }
  return rgb;
}

// Pillow's reading of a PNG file as red-green-blue bytes (with the system's Python, which has
// Debian's python3-pil), or nothing where Pillow is missing.
std::optional<std::string> PillowRgb(const std::string& png_path) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string command =
      "/usr/bin/python3 -c 'import sys; from PIL import Image; "
      "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' '" +
      png_path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string rgb;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) rgb.append(buffer, n);
  if (pclose(pipe) != 0) return "<Pillow failed>";
  return rgb;
}

// Every kind of figure's PNG decodes, with our reader and with Pillow, to exactly the pixels of
// its BMP, grey figures and coloured ones (levels outside 0-255) alike, and keeps its texts.
TEST_F(RenderTest, PngFilesDecodeToTheBmpsPixels) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"plaid", {"--pattern", "plaid"}, 0},
      {"vertical", {}, 0},
      {"horizontal", {"--pattern", "horizontal", "--radius", "180"}, 0},
      {"colours beyond the greys", {"--pattern", "plaid", "--radius", "150", "--inset-low=-20",
                                    "--inset-high", "300", "--background", "-1"}, 0},
      {"stopped, kept as painted", {"--surround-period", "0", "--keep-partial"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> bmp_args = c.args, png_args = c.args;
    bmp_args.insert(bmp_args.end(), {"-o", Path("f.bmp")});
    png_args.insert(png_args.end(), {"--format", "png", "-o", Path("f.png")});
    ASSERT_EQ(Render(bmp_args).status, c.status);
    ASSERT_EQ(Render(png_args).status, c.status);
    const std::string bmp = ReadWholeFile(Path("f.bmp")).value_or("");
    const std::string png = ReadWholeFile(Path("f.png")).value_or("");
    std::unique_ptr<Raster> decoded;
    ASSERT_NO_THROW(decoded = DecodePng(Bytes(png)));
    const std::vector<std::uint8_t> again = EncodeBmp(*decoded);
    EXPECT_TRUE(std::string(again.begin(), again.end()) == bmp);
    std::vector<std::string> keywords;
    for (const gratings::PngText& text : ReadPngTexts(Bytes(png))) keywords.push_back(text.keyword);
    EXPECT_EQ(keywords, (std::vector<std::string>{"Software", "gratings-parameters"}));
    if (const std::optional<std::string> pillow = PillowRgb(Path("f.png"))) {
      EXPECT_TRUE(*pillow == RgbOfBmp(bmp)) << "Pillow reads other pixels";
    }
  }
}

// The default figure of each pattern is stored in no more bytes than before grey PNGs.
TEST_F(RenderTest, DefaultFigurePngsAreNoLargerThanBefore) {
  const std::pair<const char*, std::size_t> before[] = {
      {"plaid", 16703}, {"vertical", 7536}, {"horizontal", 3945}};
  for (const auto& [pattern, size] : before) {
    ASSERT_EQ(Render({"--pattern", pattern, "--format", "png", "-o", Path("f.png")}).status, 0);
    EXPECT_LE(ReadWholeFile(Path("f.png")).value_or("").size(), size) << pattern;
  }
}

// A PNG written by version 1.0.0 (true colour, unfiltered) still gives its figure back.
TEST_F(RenderTest, FromReadsAPngOfAnEarlierVersion) {
  const std::string old = GRATINGS_TEST_DATA "/horizontal-rgb-1.0.0.png";
  ASSERT_EQ(Render({"--from", old, "-o", Path("from.bmp")}).status, 0);
  ASSERT_EQ(Render({"--pattern", "horizontal", "-o", Path("direct.bmp")}).status, 0);
  const std::string direct = ReadWholeFile(Path("direct.bmp")).value_or("<none>");
  EXPECT_TRUE(ReadWholeFile(Path("from.bmp")) == direct);
  const std::vector<std::uint8_t> pixels =
      EncodeBmp(*DecodePng(Bytes(ReadWholeFile(old).value_or(""))));
  EXPECT_TRUE(std::string(pixels.begin(), pixels.end()) == direct);
}

}  // namespace
}  // namespace gratings
