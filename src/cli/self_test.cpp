/*
 * Draws the reference figures through the same conversion and rendering calls for each, and
 * compares the stop and the BMP digest with the recorded ones. Every figure adds a line to the
 * report, and the count of differing ones decides the verdict. The check of the processor's sine
 * instruction is reported beside this and does not affect the verdict.
 */
#include "cli/self_test.h"

#include <optional>

#include "cli/sha256.h"
#include "figure/figure_sine.h"
#include "figure_file/reference_figures.h"
#include "figure_file/render_figure.h"
#include "parameters/figure_texts.h"
#include "runtime/errors.h"

namespace gratings {

SelfTestReport SelfTest(const std::vector<ReferenceFigure>& figures) {
  SelfTestReport report;
  const std::optional<UnitSineCheck> unit = CheckUnitSine();
  report.text = std::string(RendererNameAndVersion()) + " self-test, " +
                (unit ? "x87 arithmetic" : "software arithmetic") + "\n";
  std::size_t differ = 0;
  for (const ReferenceFigure& figure : figures) {
    std::string found;
    // Caught per figure, so one that cannot be drawn counts as differing and the rest are still
    // drawn.
    try {
      TFigureParams params;
      for (std::size_t k = 0; k < kParameterCount; ++k) {
        ConvertParameter(kParameters[k], figure.texts[k], params);
      }
      const RenderedFigure drawn = RenderFigure(figure.texts, params, PictureFormat::kBmp,
                                                figure.keep_partial);
      const std::string stop(drawn.draw_error ? StopName(*drawn.draw_error) : "");
      // No file gives an empty digest, not the hash of zero bytes, so it matches a figure recorded
      // with an empty digest.
      const std::string digest = drawn.file.empty() ? "" : Sha256Hex(drawn.file);
      // The stop is compared first: when it differs, the digest is not reported as well.
      if (stop != figure.stop) {
        found = "stopped with " + (stop.empty() ? std::string("no error") : stop) +
                ", the reference unit's with " +
                (figure.stop.empty() ? std::string("no error") : figure.stop);
      } else if (digest != figure.bmp_sha256) {
        found = "BMP SHA-256 " + digest + ", the reference unit's " + figure.bmp_sha256;
      }
    } catch (const std::exception& e) {
      found = "cannot be drawn: " + MessageOf(e);
    }
    if (found.empty()) {
      report.text += "  agrees   " + figure.name + "\n";
    } else {
      ++differ;
      report.text += "  DIFFERS  " + figure.name + ": " + found + "\n";
    }
  }
  // An empty list of figures counts as agreeing.
  report.agrees = differ == 0;
  report.text += std::to_string(figures.size()) +
                 " figures drawn, their BMP files and errors compared with the reference "
                 "unit's: " +
                 (differ == 0 ? std::string("all agree.")
                              : std::to_string(differ) + " differ.") +
                 "\n";
  // Without a value there is no sine check to report, and the header line says software
  // arithmetic.
  if (unit) {
    report.text += "This processor's sine instruction " +
                   (unit->differ == 0
                        ? "agrees with the reference unit's at all " + std::to_string(unit->phases)
                        : "differs from the reference unit's at " + std::to_string(unit->differ) +
                              " of " + std::to_string(unit->phases)) +
                   " phases of the sine tables (information: the figures use the tables' "
                   "sine either way).\n";
  }
  return report;
}

std::string ReferenceFigureList() {
  std::string list;
  for (const ReferenceFigure& figure : ReferenceFigures()) {
    list += figure.name + "\t" + figure.options + "\n";
  }
  return list;
}

}  // namespace gratings
