// RunSelfTest: `gratings-render --self-test`. Draws every reference figure
// (figure_file/reference_figures.h) as this build draws it, compares the error each drawing
// stops with and its BMP file's SHA-256 with what the reference unit recorded, and prints one
// line a figure and a summary to `out`. On an x87 build it then says whether this processor's
// own sine instruction agrees with the reference unit at every phase the sine tables list
// (information: the figures use the tables either way).
//
// SelfTest gives the report's text and whether every figure agreed; --self-test exits with
// kSuccess when they all do, kFailure when one differs (each is named) or the report cannot be
// written.
//
// ListReferenceFigures: `gratings-render --reference-figures`, one figure a line: its name, a
// tab, its options.
#ifndef GRATINGS_CLI_SELF_TEST_H_
#define GRATINGS_CLI_SELF_TEST_H_

#include <cstdio>
#include <string>

#include <vector>

#include "figure_file/reference_figures.h"

namespace gratings {

// The self-test's report, and whether every figure agreed.
struct SelfTestReport {
  std::string text;
  bool agrees = true;
};
SelfTestReport SelfTest(const std::vector<ReferenceFigure>& figures = ReferenceFigures());

std::string ReferenceFigureList();

}  // namespace gratings

#endif  // GRATINGS_CLI_SELF_TEST_H_
