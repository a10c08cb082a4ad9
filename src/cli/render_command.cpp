#include "cli/render_command.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/figure_params.h"
#include "figure/raster.h"
#include "cli/png_encoder.h"
#include "runtime/error_box_text.h"
#include "runtime/errors.h"
#include "runtime/str_to_int.h"
#include "saving/atomic_file_writer.h"
#include "saving/bmp_encoder.h"

namespace gratings {

namespace {

constexpr char kProgram[] = "gratings-render";

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void PrintError(std::FILE* err, std::string_view message) {
  PrintLine(err, std::string(kProgram) + ": " + ErrorBoxText(message));
}

// One of the eight number options: its name, the field it sets and its default text.
struct NumberOption {
  const char* name;
  std::int32_t TFigureParams::*field;
  const char* default_text;
  const char* description;
};

// In the window's reading order.
const NumberOption kNumberOptions[] = {
    {"inset-low", &TFigureParams::InsetLow, "0", "grey level of the inset grating's troughs"},
    {"inset-high", &TFigureParams::InsetHigh, "255", "grey level of the inset grating's crests"},
    {"surround-low", &TFigureParams::SurroundLow, "0",
     "grey level of the surround grating's troughs"},
    {"surround-high", &TFigureParams::SurroundHigh, "255",
     "grey level of the surround grating's crests"},
    {"inset-period", &TFigureParams::InsetPeriod, "4", "period of the inset grating, in pixels"},
    {"surround-period", &TFigureParams::SurroundPeriod, "32",
     "period of the surround grating, in pixels"},
    {"radius", &TFigureParams::Radius, "100", "radius of the inset disk, in pixels"},
    {"background", &TFigureParams::Background, "255",
     "grey level painted over the whole picture first"},
};

struct PatternWord {
  const char* word;
  std::int32_t pattern;
};

const PatternWord kPatterns[] = {
    {"plaid", kPatternPlaid},
    {"vertical", kPatternVertical},
    {"horizontal", kPatternHorizontal},
};

constexpr char kExamples[] =
    "\n"
    "Number texts take the same forms as the window's fields: decimal with an optional sign,\n"
    "or hexadecimal after $, x or 0x (for example 255, -5, $ff, 0x1F).\n"
    "\n"
    "Examples:\n"
    "  gratings-render -o figure.bmp\n"
    "  gratings-render --pattern plaid --radius 150 --inset-period 8 -o plaid.bmp\n"
    "  gratings-render --pattern horizontal --surround-low=-20 --format png -o - > figure.png\n";

bool WriteToStream(std::FILE* out, std::span<const std::uint8_t> bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fflush(out) == 0 && written && !std::ferror(out);
}

}  // namespace

int RunRenderCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Renders one grating figure (500 x 500 pixels) and writes it as a 24-bit BMP file\n"
      "(or a PNG file with the same pixels), exactly as the window saves it after drawing it\n"
      "once.\n"
      "Exit status: 0 written; 1 drawing stopped with an error or the file could not be\n"
      "written; 2 a usage error or a number text that does not convert.");
  const QCommandLineOption help_option = parser.addHelpOption();
  const QCommandLineOption version_option = parser.addVersionOption();

  QCommandLineOption pattern_option(
      "pattern", "grating kind: plaid, vertical or horizontal (default: vertical)", "kind",
      "vertical");
  parser.addOption(pattern_option);
  std::vector<QCommandLineOption> number_options;
  for (const NumberOption& o : kNumberOptions) {
    number_options.emplace_back(
        QString::fromLatin1(o.name),
        QString::fromLatin1(o.description) + " (default: " + o.default_text + ")", "text",
        QString::fromLatin1(o.default_text));
    parser.addOption(number_options.back());
  }
  QCommandLineOption output_option(QStringList{"o", "output"},
                                   "file to write (required); - writes to standard output",
                                   "file");
  parser.addOption(output_option);
  QCommandLineOption format_option("format", "file format: bmp or png (default: bmp)", "format",
                                   "bmp");
  parser.addOption(format_option);
  QCommandLineOption keep_partial_option(
      "keep-partial", "when drawing stops with an error, still write what was painted");
  parser.addOption(keep_partial_option);

  if (!parser.parse(arguments)) {
    PrintError(err, parser.errorText().toStdString());
    return kExitUsage;
  }
  // --help-all is the parser's own variant of --help; this program has no further options.
  if (parser.isSet(help_option) || parser.isSet("help-all")) {
    PrintLine(out, parser.helpText().toStdString() + kExamples);
    return kExitWritten;
  }
  if (parser.isSet(version_option)) {
    PrintLine(out, std::string(kProgram) + " " +
                       QCoreApplication::applicationVersion().toStdString());
    return kExitWritten;
  }

  // Usage errors first: nothing is converted or drawn when the command line is malformed.
  if (!parser.positionalArguments().isEmpty()) {
    PrintError(err, "unexpected argument '" + parser.positionalArguments().front().toStdString() +
                        "'");
    return kExitUsage;
  }
  const std::string pattern_word = parser.value(pattern_option).toStdString();
  std::optional<std::int32_t> pattern;
  for (const PatternWord& p : kPatterns) {
    if (pattern_word == p.word) pattern = p.pattern;
  }
  if (!pattern) {
    PrintError(err, "unknown pattern '" + pattern_word + "' (plaid, vertical or horizontal)");
    return kExitUsage;
  }
  const std::string format = parser.value(format_option).toStdString();
  if (format != "bmp" && format != "png") {
    PrintError(err, "unknown format '" + format + "' (bmp or png)");
    return kExitUsage;
  }
  if (!parser.isSet(output_option)) {
    PrintError(err, "no output file given (-o FILE, or -o - for standard output)");
    return kExitUsage;
  }
  const std::string output = parser.value(output_option).toStdString();

  TFigureParams params;
  params.Pattern = *pattern;
  try {
    for (std::size_t i = 0; i < number_options.size(); ++i) {
      params.*kNumberOptions[i].field =
          StrToInt(parser.value(number_options[i]).toStdString());
    }
  } catch (const EConvertError& e) {
    PrintError(err, e.Message());
    return kExitUsage;
  }

  try {
    auto raster = std::make_unique<Raster>();
    TCanvas canvas(*raster);
    std::optional<std::string> draw_error;
    try {
      DrawFigure(canvas, params);
    } catch (const Exception& e) {
      draw_error = e.Message();
    }
    if (draw_error && !parser.isSet(keep_partial_option)) {
      PrintError(err, *draw_error);
      return kExitFailed;
    }

    const std::vector<std::uint8_t> bytes =
        format == "png" ? EncodePng(*raster) : EncodeBmp(*raster);
    std::optional<std::string> write_error;
    try {
      if (output == "-") {
        if (!WriteToStream(out, bytes)) throw EWriteError();
      } else {
        WriteFileAtomically(output, bytes);
      }
    } catch (const Exception& e) {
      write_error = e.Message();
    }
    if (draw_error) PrintError(err, *draw_error);
    if (write_error) PrintError(err, *write_error);
    return draw_error || write_error ? kExitFailed : kExitWritten;
  } catch (const std::exception& e) {
    PrintError(err, e.what());
    return kExitFailed;
  }
}

}  // namespace gratings
