/*
 * Feeds argument lists to ParseCommandLine with one small option table and checks either the
 * result or the text of the UsageError it throws. Options are compared as pairs of table index and
 * value, so the numbers 0 to 4 in the expected results are positions in that table, and reordering
 * its rows changes their meaning.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gratings {
namespace {

// Each row holds the long name, the one-letter forms and whether a value is required. The letters
// "h?" give one option two short forms, so -h and -? both yield index 3.
const OptionDef kDefs[] = {
    {"radius", "", true},     // 0
    {"output", "o", true},    // 1
    {"keep-partial", "", false},  // 2
    {"help", "h?", false},    // 3
    {"version", "v", false},  // 4
};

using Options = std::vector<std::pair<std::size_t, std::string>>;

Options OptionsOf(const ParsedCommandLine& parsed) {
  Options options;
  for (const ParsedOption& o : parsed.options) options.emplace_back(o.def, o.value);
  return options;
}

TEST(CommandLineTest, SplitsOptionsAndPositionals) {
  struct Case {
    std::vector<std::string> args;
    Options options;
    std::vector<std::string> positionals;
  };
  // A required value takes the next argument whatever it looks like: "-o -- x" gives o the value
  // "--" and leaves x positional, while a "--" in option position makes the rest positional.
  const Case cases[] = {
      {{}, {}, {}},
      {{"--radius", "5"}, {{0, "5"}}, {}},
      {{"--radius=5"}, {{0, "5"}}, {}},
      {{"--radius="}, {{0, ""}}, {}},
      {{"--radius", "-5"}, {{0, "-5"}}, {}},
      {{"--radius", "--help"}, {{0, "--help"}}, {}},
      {{"--radius=a=b"}, {{0, "a=b"}}, {}},
      {{"-o", "f.bmp"}, {{1, "f.bmp"}}, {}},
      {{"-of.bmp"}, {{1, "f.bmp"}}, {}},
      {{"-o=f.bmp"}, {{1, "f.bmp"}}, {}},
      {{"-o", "-"}, {{1, "-"}}, {}},
      {{"--output", "a\xff\n.bmp"}, {{1, "a\xff\n.bmp"}}, {}},
      {{"-hv"}, {{3, ""}, {4, ""}}, {}},
      {{"-?"}, {{3, ""}}, {}},
      {{"-vo", "x"}, {{4, ""}, {1, "x"}}, {}},
      {{"--keep-partial", "a", "-", "--radius", "1", "--radius", "2"},
       {{2, ""}, {0, "1"}, {0, "2"}},
       {"a", "-"}},
      {{"--", "--radius", "-o"}, {}, {"--radius", "-o"}},
      {{"-o", "--", "x"}, {{1, "--"}}, {"x"}},
      {{""}, {}, {""}},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.args, kDefs);
    // The first case has no arguments, so args[0] must not be read for it.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(OptionsOf(parsed), c.options) << shown;
    EXPECT_EQ(parsed.positionals, c.positionals) << shown;
  }
}

TEST(CommandLineTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // In a cluster the message names the bad letter alone: -hx reports -x.
  const Case cases[] = {
      {{"--no-such"}, "unknown option '--no-such'"},
      {{"--rad", "5"}, "unknown option '--rad'"},  // no abbreviations
      {{"--radius"}, "option '--radius' needs a value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--keep-partial=yes"}, "option '--keep-partial' takes no value"},
      {{"--help="}, "option '--help' takes no value"},
      {{"---radius", "5"}, "unknown option '---radius'"},
  };
  for (const Case& c : cases) {
    try {
      ParseCommandLine(c.args, kDefs);
      ADD_FAILURE() << c.args[0] << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace gratings
