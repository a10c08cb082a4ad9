/*
 * Turns the command line into one request and carries it out, or prints the help, the version, the
 * self-test report or the list of reference figures instead. One table of option rows feeds both
 * the parser and the help text, and an option's position in it is the number the enumerators name.
 * Parsing looks at the command line alone; the run then reads the PNG file of --from, fills in the
 * texts that were not given, and hands the request to RunSetCommand, for a single figure as for a
 * set. Exceptions thrown on the way end in RunRenderCommand as one error line and an exit status.
 */
#include "cli/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/error_line.h"
#include "cli/self_test.h"
#include "cli/set_command.h"
#include "cli/set_help.h"
#include "parameters/figure_texts.h"
#include "runtime/errors.h"
#include "runtime/standard_streams.h"
#include "figure_file/figure_file.h"

namespace gratings {

namespace {

// The options, in the order --help lists them. The pattern and the eight number options come
// first, in the window's reading order; their index in this table is fixed below.
struct OptionRow {
  OptionDef def;
  std::string_view value_name;  // shown in --help; empty for an option without a value
  std::string description;
};

constexpr std::size_t kFirstParameterOption = 0;
// These numbers are positions in the rows MakeOptionRows builds, and ParseRenderCommand switches
// on them. A new option needs its enumerator and its push_back at the same place in both orders;
// otherwise every option after it is taken for its neighbour.
enum : std::size_t {
  kOutputOption = kFirstParameterOption + kParameterCount,
  kFormatOption,
  kFromOption,
  kKeepPartialOption,
  kParamsOption,
  kManifestOption,
  kJobsOption,
  kQuietOption,
  kHelpOption,
  kVersionOption,
  kSelfTestOption,
  kReferenceFiguresOption,
};

// Builds the table in enumerator order. In the descriptions a "~" stands for a space at which Wrap
// must not break the line, so a literal "~" cannot be shown in the help.
std::vector<OptionRow> MakeOptionRows() {
  std::vector<OptionRow> rows;
  // The parameters take the first kParameterCount rows in the order of kParameters, so row k
  // belongs to parameter k; the parser relies on this when it stores a value in texts[k].
  for (const Parameter& parameter : kParameters) {
    const bool pattern = parameter.kind == ParameterKind::kPattern;
    rows.push_back({{parameter.key, "", true}, pattern ? "KIND" : "TEXT",
                    std::string(parameter.help) + (pattern ? ": " + PatternNameList() : "") +
                        " (default: " + std::string(parameter.default_text) + ")"});
  }
  rows.push_back(
      {{"output", "o", true}, "FILE",
       "file to write (required); - writes to standard output. The name is used byte for "
       "byte, exactly as given. An existing file is replaced; a device or a named pipe is "
       "written to as it is (a named pipe makes the program wait for a reader, like "
       "cat~>~fifo)"});
  rows.push_back({{"format", "", true}, "FORMAT",
                  "file format: bmp or png, for a name that ends in neither .bmp nor .png "
                  "(default: bmp); a name ending in .png or .bmp (in any case) is written in "
                  "that format, and --format may not say otherwise"});
  rows.push_back({{"from", "", true}, "FILE.png",
                  "take the nine texts from a PNG file this program wrote; options given on "
                  "the command line override them"});
  rows.push_back({{"keep-partial", "", false}, "",
                  "when drawing stops with an error, still write what was painted"});
  rows.push_back({{"params", "", true}, "FILE",
                  "draw one figure per row of this CSV file (- reads standard input)"});
  rows.push_back({{"manifest", "", true}, "FILE.csv",
                  "write one CSV row per figure: its texts, file, status and SHA-256 (- writes "
                  "it to standard output)"});
  rows.push_back({{"jobs", "j", true}, "N",
                  "figures of a set drawn at once (default: the number of processors)"});
  rows.push_back({{"quiet", "q", false}, "",
                  "no progress line while a set is drawn"});
  rows.push_back({{"help", "h?", false}, "", "show this help and exit"});
  rows.push_back({{"version", "v", false}, "", "show the program's name and version and exit"});
  rows.push_back({{"self-test", "", false}, "",
                  "draw the reference figures and compare them with the reference unit's "
                  "digests; exit 0 when all agree, 1 naming what differs"});
  rows.push_back({{"reference-figures", "", false}, "",
                  "list the self-test's figures, one a line: name, a tab, options"});
  return rows;
}

// The table is built on the first call and then kept, so references to its rows stay valid for the
// rest of the run.
const std::vector<OptionRow>& OptionRows() {
  static const std::vector<OptionRow> rows = MakeOptionRows();
  return rows;
}

// `text` broken into lines of at most `width` characters at spaces; a "~" is a space that
// does not break.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  // Starting with one empty line keeps lines.back() valid throughout; an empty text gives a single
  // empty line.
  std::vector<std::string> lines(1);
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    // The 1 counts the joining space. With a width of 51, a line of 45 characters still takes a
    // word of 5 (45 + 1 + 5 = 51), while a word of 6 starts a new line. A word longer than the
    // width is not cut: it gets a line of its own.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  // Done only after the breaking, since a space put in earlier would be a place to break.
  for (std::string& line : lines) std::replace(line.begin(), line.end(), '~', ' ');
  return lines;
}

// Lays out each option as a left part padded to column 28, with the description wrapped to the
// remaining 51 columns.
std::string HelpText() {
  constexpr std::size_t kColumn = 28, kWidth = 79;
  std::string help =
      "Usage: gratings-render [OPTION]... -o FILE\n"
      "Render a grating illusion figure to a BMP or PNG file.\n"
      "\n"
      "Draws one grating figure (500 x 500 pixels) exactly as the window draws it after one\n"
      "redraw, and writes it as the window's 24-bit BMP file or as a PNG file with the same\n"
      "pixels.\n"
      "\n"
      "Options:\n";
  for (const OptionRow& row : OptionRows()) {
    std::string left = "  ";
    // Four spaces take the place of "-o, ", so the long names line up whether or not there is a
    // short one. Of several short names only the first is shown.
    if (row.def.short_names.empty()) {
      left += "    ";
    } else {
      ((left += '-') += row.def.short_names[0]) += ", ";
    }
    (left += "--") += row.def.long_name;
    if (!row.value_name.empty()) (left += '=') += row.value_name;
    const std::vector<std::string> lines = Wrap(row.description, kWidth - kColumn);
    // At least two spaces must separate the left part from the description. "  -o, --output=FILE"
    // has 19 characters and gets 9 spaces; a left part of more than 26 stands alone, and its
    // description starts on the next line.
    if (left.size() + 2 > kColumn) {
      help += left + "\n" + std::string(kColumn, ' ');
    } else {
      help += left + std::string(kColumn - left.size(), ' ');
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The first line follows the left part, which is already padded; only the later ones need
      // the indent.
      if (i > 0) help += std::string(kColumn, ' ');
      help += lines[i] + "\n";
    }
  }
  help +=
      "\n"
      "Number texts take the same forms as the window's fields: decimal with an optional sign,\n"
      "or hexadecimal after $, x or 0x (for example 255, -5, $ff, 0x1F).\n"
      "\n"
      "Every PNG file written keeps the nine texts it was drawn from (in a text chunk named\n"
      "gratings-parameters) and the program's name and version (Software); --from reads the\n"
      "texts back. A BMP file holds the picture only.\n"
      "\n"
      "Errors are reported as one line on standard error. Backslashes, control characters and\n"
      "bytes that are not UTF-8 are shown escaped in it (\\\\, \\n, \\x1b, \\xff).\n"
      "\n"
      "Exit status:\n"
      "  0  the file was written\n"
      "  1  drawing stopped with an error, or the file could not be written\n"
      "  2  a usage error or a number text that does not convert; nothing is written\n"
      "\n";
  // The examples come last, one command a line, so that the manual page made from this text
  // shows them as they are.
  return help + SetHelp() +
         "Examples:\n"
         "  gratings-render -o figure.bmp\n"
         "  gratings-render --pattern plaid --radius 150 --inset-period 8 -o plaid.bmp\n"
         "  gratings-render --pattern horizontal --surround-low=-20 --format png -o - > figure.png\n"
         "  gratings-render --from figure.png --radius 120 -o figure-120.bmp\n" +
         kSetExamples;
}

// The value of --jobs: a decimal number of threads from 1 to 1024.
unsigned ParseJobs(const std::string& text) {
  // At most four digits are let through, so stoi can neither throw nor overflow. Signs and spaces
  // are refused, "0064" counts as 64, and "01024" is refused for its length.
  const bool digits = !text.empty() && text.size() <= 4 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  // A malformed text becomes 0, which the range check below refuses with the same message as a
  // number out of range.
  const int jobs = digits ? std::stoi(text) : 0;
  if (jobs < 1 || jobs > 1024) throw UsageError("--jobs takes a number of threads from 1 to 1024");
  return static_cast<unsigned>(jobs);
}

// Writes `text` to `out`; reports a failed write (a full disk, a closed stream) on `err`,
// except a reader that went away.
ExitStatus PrintText(std::FILE* out, std::FILE* err, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // The stream may hold the text in its buffer, so a full disk may show only at the flush.
  const bool flushed = std::fflush(out) == 0;
  // Kept at once, before a later library call can change errno.
  const int error = errno;
  if (written && flushed && !std::ferror(out)) return ExitStatus::kSuccess;
  // A reader that went away has all it wanted (`--help | head`): end quietly, as a filter does.
  if (error == EPIPE) return ExitStatus::kSuccess;
  PrintErrorLine(err, std::string("write error: ") + std::strerror(error));
  return ExitStatus::kFailure;
}

}  // namespace

// Works in two stages: it collects the option values first, then checks them and fills the
// request. Values that depend on each other, such as the output name and the format, are therefore
// judged together whatever their order on the command line.
RenderCommand ParseRenderCommand(std::span<const std::string> arguments) {
  std::vector<OptionDef> defs;
  for (const OptionRow& row : OptionRows()) defs.push_back(row.def);
  // The first argument is the program name. An empty span is passed on as it is, because
  // subspan(1) of it would be undefined.
  const ParsedCommandLine parsed =
      ParseCommandLine(arguments.empty() ? arguments : arguments.subspan(1), defs);

  // The last occurrence of an option counts.
  RenderCommand command;
  SetRequest& request = command.request;
  std::optional<std::string> output;
  std::optional<std::string> format;
  std::optional<std::string> jobs;
  bool quiet = false;
  for (const ParsedOption& option : parsed.options) {
    if (option.def < kOutputOption) {
      request.texts[option.def - kFirstParameterOption] = option.value;
      // Records that the text was typed, even when it equals the default; the texts of a --from
      // file replace only those not marked here.
      request.given[option.def - kFirstParameterOption] = true;
      continue;
    }
    switch (option.def) {
      case kOutputOption: output = option.value; break;
      case kFormatOption: format = option.value; break;
      case kFromOption: command.from = option.value; break;
      case kKeepPartialOption: request.keep_partial = true; break;
      case kParamsOption: request.params_file = option.value; break;
      case kManifestOption: request.manifest = option.value; break;
      case kJobsOption: jobs = option.value; break;
      case kQuietOption: quiet = true; break;
      case kHelpOption: command.help = true; break;
      case kVersionOption: command.version = true; break;
      case kSelfTestOption: command.self_test = true; break;
      case kReferenceFiguresOption: command.reference_figures = true; break;
    }
  }
  // Leaves before the checks below, so --help works without -o. The request is then incomplete and
  // must not be run.
  if (command.help || command.version || command.self_test || command.reference_figures) {
    return command;
  }

  // Usage errors first: nothing is read, converted or drawn when the command line is malformed.
  if (!parsed.positionals.empty()) {
    throw UsageError("unexpected argument '" + parsed.positionals.front() + "'");
  }
  if (format && *format != "bmp" && *format != "png") {
    throw UsageError("unknown format '" + *format + "' (bmp or png)");
  }
  if (!output) throw UsageError("no output file given (-o FILE, or -o - for standard output)");
  request.output = *output;
  std::optional<PictureFormat> asked;
  if (format) asked = *format == "png" ? PictureFormat::kPng : PictureFormat::kBmp;
  // Standard output has no name ending to go by, so "-" is passed as an empty name and only
  // --format can choose another format.
  request.format = FormatFor(*output == "-" ? std::string_view() : std::string_view(*output),
                             asked, "--format");
  // An invalid --jobs is refused even when a single figure is asked for.
  request.jobs = jobs ? ParseJobs(*jobs) : DefaultJobs();
  request.show_progress = !quiet;
  return command;
}

ExitStatus RunRenderCommand(std::span<const std::string> arguments, std::FILE* out,
                            std::FILE* err) {
  try {
    RenderCommand command = ParseRenderCommand(arguments);
    if (command.help || command.version || command.self_test || command.reference_figures) {
      // Checked before any work, so the self-test does not draw its figures for a report that
      // cannot be written.
      if (WasClosedAtStart(fileno(out))) {
        PrintErrorLine(err, kStandardOutputClosed);
        return ExitStatus::kFailure;
      }
      if (command.self_test) {
        const SelfTestReport report = SelfTest();
        const ExitStatus printed = PrintText(out, err, report.text);
        // The report is printed in either case. A figure that differs gives kFailure even after a
        // good write, and a failed write gives kFailure even when all agree.
        return report.agrees ? printed : ExitStatus::kFailure;
      }
      // When several of these options are given, one is served: the self-test first, then the
      // help, the reference figures and the version.
      return PrintText(out, err,
                       command.help                ? HelpText()
                       : command.reference_figures ? ReferenceFigureList()
                                                   : std::string(RendererNameAndVersion()) + "\n");
    }
    SetRequest& request = command.request;
    if (command.from) {
      // The file's texts, with the options given on the command line over them. The file
      // itself is known by what the kernel knows it as, so that no figure writes it.
      const std::string& name = *command.from;
      // The pointer closes the file on every way out of this block, including an exception from
      // the PNG reader.
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                           &std::fclose);
      if (!file) throw UsageError("cannot read '" + name + "': " + std::strerror(errno));
      const FigureTexts stored = ReadFigureTextsFromPng(file.get(), name);
      struct stat st;
      // Asks the open descriptor, not the name, so the identity is that of the file just read even
      // if the name has since come to mean another. Only a regular file is recorded.
      if (fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode)) {
        request.from_file = IdOf(st);
      }
      for (std::size_t k = 0; k < kParameterCount; ++k) {
        if (!request.given[k]) request.texts[k] = stored[k];
      }
    }
    // Parsing left this true unless --quiet was given; here it is narrowed to a set whose error
    // stream is a terminal, so redirected errors hold no progress lines.
    request.show_progress = request.show_progress && isatty(fileno(err)) && IsSetRequest(request);
    return RunSetCommand(request, stdin, out, err);
  } catch (const UsageError& e) {
    // Handlers are tried in order, so the two kinds that mean exit status 2 stand before the
    // general one, which gives 1.
    PrintErrorLine(err, e.Message());
    return ExitStatus::kUsage;
  } catch (const EConvertError& e) {
    PrintErrorLine(err, e.Message());
    return ExitStatus::kUsage;
  } catch (const std::exception& e) {
    PrintErrorLine(err, MessageOf(e));
    return ExitStatus::kFailure;
  }
}

}  // namespace gratings
