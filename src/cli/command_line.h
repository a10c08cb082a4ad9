// ParseCommandLine: splits a command's arguments (raw bytes, without the program name) into
// options and positional arguments, from a table of the options the command knows.
//
//   --name            an option without a value
//   --name=value      an option with a value; "--name value" takes the next argument as the
//                     value whatever it holds (so "--radius -5" gives "-5")
//   -x value, -xvalue, -x=value
//                     a short option with a value; short options without a value may be
//                     grouped ("-hv")
//   --                ends the options: every later argument is positional
//   -                 and every argument not starting with "-" is positional
//
// Option names match exactly (no abbreviations). An unknown option, a missing value or a
// value given to an option that takes none throws UsageError. Values are kept byte for byte.
#ifndef GRATINGS_CLI_COMMAND_LINE_H_
#define GRATINGS_CLI_COMMAND_LINE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors.h"  // UsageError

namespace gratings {

struct OptionDef {
  std::string_view long_name;    // without the dashes; empty for a short-only option
  std::string_view short_names;  // each character is a short form ("o", "h?"); may be empty
  bool takes_value = false;
};

struct ParsedOption {
  std::size_t def;   // index into the table passed to ParseCommandLine
  std::string value;  // empty for an option without a value
};

struct ParsedCommandLine {
  std::vector<ParsedOption> options;  // in the order given
  std::vector<std::string> positionals;
};

ParsedCommandLine ParseCommandLine(std::span<const std::string> args,
                                   std::span<const OptionDef> defs);

}  // namespace gratings

#endif  // GRATINGS_CLI_COMMAND_LINE_H_
