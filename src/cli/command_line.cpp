/*
 * Walks the arguments once from left to right, sorting them into options and positionals by their
 * leading dashes and looking option names up in the caller's table. The walk and the value lookup
 * share one index, so an option that takes the next argument as its value also moves the walk past
 * it. The first error throws, so a partial result is not returned.
 */
#include "cli/command_line.h"

#include <optional>

namespace gratings {

namespace {

std::optional<std::size_t> FindLong(std::span<const OptionDef> defs, std::string_view name) {
  for (std::size_t i = 0; i < defs.size(); ++i) {
    // Without the empty check, "--=5", whose name is empty, would match the first short-only
    // option.
    if (!defs[i].long_name.empty() && defs[i].long_name == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindShort(std::span<const OptionDef> defs, char name) {
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (defs[i].short_names.find(name) != std::string_view::npos) return i;
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string> args,
                                   std::span<const OptionDef> defs) {
  ParsedCommandLine parsed;
  std::size_t i = 0;
  // The value of the option named `shown`: `attached` when given in the same argument,
  // otherwise the next argument.
  auto value_for = [&](const std::string& shown,
                       std::optional<std::string_view> attached) -> std::string {
    if (attached) return std::string(*attached);
    if (i + 1 >= args.size()) throw UsageError("option '" + shown + "' needs a value");
    // Advancing the shared index keeps the loop from reading the value again as an option or, if
    // it is "--", as the end of the options.
    return args[++i];
  };

  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.positionals.insert(parsed.positionals.end(), args.begin() + i + 1, args.end());
      break;
    }
    // The size test makes an empty argument positional and keeps arg[1] below in range.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.positionals.push_back(arg);
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const std::string shown = "--" + name;
      const std::optional<std::size_t> def = FindLong(defs, name);
      if (!def) throw UsageError("unknown option '" + shown + "'");
      std::optional<std::string_view> attached;
      // "--name=" attaches an empty value, which is not the same as none: the next argument is
      // left alone.
      if (eq != std::string::npos) attached = std::string_view(arg).substr(eq + 1);
      if (!defs[*def].takes_value) {
        if (attached) throw UsageError("option '" + shown + "' takes no value");
        parsed.options.push_back({*def, {}});
      } else {
        parsed.options.push_back({*def, value_for(shown, attached)});
      }
      continue;
    }
    // One or more short options.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const std::string shown = std::string("-") + arg[k];
      const std::optional<std::size_t> def = FindShort(defs, arg[k]);
      if (!def) throw UsageError("unknown option '" + shown + "'");
      if (!defs[*def].takes_value) {
        parsed.options.push_back({*def, {}});
        continue;
      }
      std::optional<std::string_view> attached;
      if (k + 1 < arg.size()) {
        // For "-r=5", k is 1 and the value starts at k + 2; for "-r5" it starts at k + 1. Both
        // give "5".
        attached = std::string_view(arg).substr(arg[k + 1] == '=' ? k + 2 : k + 1);
      }
      parsed.options.push_back({*def, value_for(shown, attached)});
      break;
    }
  }
  return parsed;
}

}  // namespace gratings
