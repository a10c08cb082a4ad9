// The part of gratings-render's --help that explains stimulus sets, and example command lines
// for sets.
#ifndef GRATINGS_CLI_SET_HELP_H_
#define GRATINGS_CLI_SET_HELP_H_

#include <string>

#include "parameters/figure_texts.h"

namespace gratings {

// Ends in the middle of a sentence, trailing space included: SetHelp puts the pattern names here,
// and kSetHelpAfterPatterns opens with the period that closes the sentence. An edit to either edge
// has to keep the two fitting. As an example of the range rule, 20:60:20 gives 20, 40 and 60,
// while 20:50:20 gives 20 and 40, because no step lands on 50.
inline constexpr char kSetHelpBeforePatterns[] =
    "Stimulus sets:\n"
    "  --pattern and each number option also take a list a,b,c or a range start:stop:step\n"
    "  (stop is included when the steps land on it; a negative step counts down; a list may\n"
    "  hold ranges). Every element is a number text as above, so $10:$40:$10 works; pattern\n"
    "  ranges run over ";
// Two patterns with --radius 20:60:20 make 2 x 3 = 6 figures: 1 to 3 are the first pattern at
// radius 20, 40 and 60, and 4 to 6 the second. In a set of 120, {index} begins at 001. The text
// states behaviour that other code carries out, so a change there needs one here: SetFiles refuses
// a second write to a file, SetRun::FlushBatch holds rows back until the flush, and SetRun::End
// picks status 0 or 1. "The nine texts" is kSetKeyCount written out by hand.
inline constexpr char kSetHelpAfterPatterns[] =
    ". The figures are every combination:\n"
    "  --pattern outermost, then the number options in the order above, the last fastest.\n"
    "  --params FILE (- for standard input) draws one figure per row of a CSV file whose\n"
    "  header names options without dashes (pattern,radius,inset-period,...); columns the\n"
    "  file lacks take the command line's value or the default, and lists or ranges on the\n"
    "  command line are combined with every row. An option may not be both a column and\n"
    "  given on the command line.\n"
    "  With a set, -o is a name template: {index} (1, 2, ... zero-padded to the width of the\n"
    "  count), {pattern}, {inset-low}, {radius}, ... (the text as given, or the decimal\n"
    "  number a range produced); {{ and }} are braces. Missing folders are created. A\n"
    "  template that gives two figures the same name is refused before anything is drawn;\n"
    "  names that differ but reach one file (through .. or links) are found as the files\n"
    "  are written: a set writes each file once, and never its manifest or parameter file.\n"
    "  Figures are drawn on --jobs threads and written as they finish; a figure that fails\n"
    "  (drawing stops, or its file cannot be written) is one line on standard error with its\n"
    "  index, and the set goes on. A set removes no file: whatever is under a failed\n"
    "  figure's name (an earlier run's file, a link, anyone's) stays, and the line says \"an\n"
    "  earlier file is still at NAME; it is not this figure\". A file with no write bit is\n"
    "  refused, for root too.\n"
    "  --manifest FILE.csv (- for standard output) records every figure: index, the nine\n"
    "  texts, file, status (ok or the errors) and the SHA-256 of the bytes written; a row is\n"
    "  written once its file is on stable storage, whole or not at all, and a manifest that\n"
    "  cannot be written stops the set. SIGINT, SIGTERM or SIGHUP stop a set in order: no\n"
    "  figure is started after it, every file made is listed, then the program ends by the\n"
    "  signal (a second one ends it at once). SIGKILL can leave complete files that are not\n"
    "  listed, never a partial one; after a power cut every listed file is whole. A progress\n"
    "  line is shown when standard error is a terminal (not with --quiet).\n"
    "  Exit status of a set: 0 every figure written, 1 some figure failed, 2 a usage error\n"
    "  or a text that does not convert (nothing drawn).\n"
    "\n";

// Takes the pattern names from PatternNameList at each call, so the help keeps no copy of them
// that could fall behind. The pieces are joined as they are, with no formatting step, so the
// braces in {index} and {{ need no escaping here.
inline std::string SetHelp() {
  return kSetHelpBeforePatterns + PatternNameList(", ") + kSetHelpAfterPatterns;
}

// Example command lines for sets, one a line, listed with the single-figure examples.
inline constexpr char kSetExamples[] =
    "  gratings-render --radius 20:200:20 -o radius/r{radius}.bmp\n"
    "  printf 'radius,inset-period\\n60,4\\n120,8\\n' | gratings-render --params - --manifest trials/manifest.csv -o trials/{index}.png\n"
    "  gratings-render --from figure.png --radius 20:200:20 --format png -o from/{radius}.png\n";

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_HELP_H_
