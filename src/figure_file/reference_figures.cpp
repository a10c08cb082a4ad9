#include "figure_file/reference_figures.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "figure_file/reference_digests.h"

namespace gratings {
namespace {

// name and options of each figure, in the order the self-test draws them.
std::vector<std::pair<std::string, std::string>> Rows() {
  std::vector<std::pair<std::string, std::string>> rows = {
      {"defaults", ""},
      {"plaid", "--pattern plaid"},
      {"horizontal", "--pattern horizontal"},
      {"plaid-r353", "--pattern plaid --radius 353"},
  };
  // The vertical pattern's columns whose level is decided by a halfway value: 16 and 32 of the
  // surround (period 32), 150-157 of the inset (period 4), and 262, 296 and 330. Each column c
  // is also made the halfway column of its own surround: sine 0 (period 2c, value 127.5),
  // sine 1/2 (period 12c, range 0-254: value 190.5) and, for the plaid's half levels, sine 1
  // (period 4c, range 0-254: value 254, a change of trunc(v / 2)).
  for (const int c : {16, 32, 150, 151, 152, 153, 154, 155, 156, 157, 262, 296, 330}) {
    const std::string column = "column-" + std::to_string(c);
    rows.push_back({column + "-zero", "--radius -1 --surround-period " + std::to_string(2 * c)});
    rows.push_back({column + "-half", "--radius -1 --surround-period " + std::to_string(12 * c) +
                                          " --surround-high 254"});
    rows.push_back({column + "-crest", "--pattern plaid --radius -1 --surround-period " +
                                           std::to_string(4 * c) + " --surround-high 254"});
    rows.push_back({column + "-inset", "--radius 250 --inset-period " + std::to_string(2 * c) +
                                           " --inset-low 1 --inset-high 254"});
  }
  const std::vector<std::pair<std::string, std::string>> more = {
      // Levels of about 10^8 at ordinary phases (12 t / P not whole), where one unit in the
      // last place of the sine moves a level across a rounding boundary: column 436 of the
      // first and pixel (72, 72) of the second are decided by the sine's last bit.
      {"last-bit-vertical", "--surround-high 206071512 --surround-period 719"},
      {"last-bit-plaid", "--pattern plaid --surround-high 174627153 --surround-period 1061"},
      // Errors, with what was painted kept.
      {"inset-period-0", "--inset-period 0 --keep-partial"},
      {"surround-period-0", "--surround-period 0 --keep-partial"},
      {"plaid-inset-period-0", "--pattern plaid --inset-period 0 --keep-partial"},
      {"vertical-radius-46341", "--radius 46341 --keep-partial"},
      {"horizontal-radius-2147483397", "--pattern horizontal --radius 2147483397 --keep-partial"},
      {"plaid-radius-32768", "--pattern plaid --radius 32768 --keep-partial"},
      // Extreme 32-bit values.
      {"extremes-vertical",
       "--inset-low -2147483648 --inset-high 2147483647 --surround-low 2147483647 "
       "--surround-high -2147483648 --inset-period -2147483648 --surround-period 2147483647 "
       "--background -2147483648"},
      {"extremes-plaid",
       "--pattern plaid --inset-low -2147483648 --inset-high 2147483647 --surround-low "
       "-2147483648 --surround-high 2147483647 --inset-period -7 --surround-period -2147483648 "
       "--radius 2147483647 --background 2147483647"},
      {"extremes-horizontal",
       "--pattern horizontal --inset-low 2147483647 --inset-high -2147483648 --surround-period 1 "
       "--inset-period -1 --radius -2147483648"},
      {"large-periods",
       "--inset-period 999983 --surround-period 1000000 --surround-low -300 --surround-high 600"},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// The options' words, split at spaces.
std::vector<std::string_view> Words(std::string_view options) {
  std::vector<std::string_view> words;
  while (!options.empty()) {
    const std::size_t space = options.find(' ');
    words.push_back(options.substr(0, space));
    options.remove_prefix(space == std::string_view::npos ? options.size() : space + 1);
  }
  return words;
}

ReferenceFigure Parse(std::string name, std::string options) {
  ReferenceFigure figure{std::move(name), std::move(options), FigureTexts(), false, "", ""};
  const std::vector<std::string_view> words = Words(figure.options);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--keep-partial") {
      figure.keep_partial = true;
      continue;
    }
    std::size_t k = 0;
    while (k < kParameterCount && "--" + std::string(kParameters[k].key) != words[i]) ++k;
    if (k == kParameterCount || i + 1 == words.size()) {
      throw std::logic_error("reference figure " + figure.name + ": bad option " +
                             std::string(words[i]));
    }
    figure.texts[k] = std::string(words[++i]);
  }
  for (const ReferenceDigest& digest : kReferenceDigests) {
    if (figure.name != digest.name) continue;
    figure.stop = digest.stop;
    figure.bmp_sha256 = digest.bmp_sha256;
  }
  return figure;
}

}  // namespace

std::string_view StopName(DrawingStop stop) {
  return stop == DrawingStop::kZeroDivide ? "EZeroDivide" : "EInvalidOp";
}

const std::vector<ReferenceFigure>& ReferenceFigures() {
  static const std::vector<ReferenceFigure> figures = [] {
    std::vector<ReferenceFigure> parsed;
    for (auto& [name, options] : Rows()) parsed.push_back(Parse(name, options));
    return parsed;
  }();
  return figures;
}

}  // namespace gratings
