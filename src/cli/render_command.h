// RunRenderCommand: the batch renderer's whole run, from its command-line arguments (raw
// bytes, the program name first) to its exit status.
//
// Renders one figure the way the window does after one redraw (a white picture, DrawFigure
// once) and writes the picture file. The nine texts start as the window's initial texts, or
// as the texts kept in the PNG file given with --from; options on the command line override
// them. Every text is converted like the window's fields, in the window's reading order, so
// the first bad text reported is the one the window would report. Errors go to `err` as one
// line (see error_line.h); --help and --version write to `out`.
//
// Exit status: kSuccess the file was written (or the help or version was shown); kFailure
// drawing stopped with an error (nothing written unless --keep-partial), the file could not be
// written, or the help or version could not be written; kUsage a usage error or a text that
// does not convert (nothing written). The file is written to `out` when the output name is "-".
#ifndef GRATINGS_CLI_RENDER_COMMAND_H_
#define GRATINGS_CLI_RENDER_COMMAND_H_

#include <cstdio>
#include <span>
#include <optional>
#include <string>

#include "cli/set_command.h"
#include "runtime/exit_status.h"

namespace gratings {

ExitStatus RunRenderCommand(std::span<const std::string> arguments, std::FILE* out, std::FILE* err);

// The command line read, before any file is read: what --help and --version ask, the PNG file
// of --from, and the request (its texts are the options given, the others their defaults;
// show_progress is false with --quiet). Throws UsageError for a malformed command line.
struct RenderCommand {
  bool help = false;
  bool version = false;
  bool self_test = false;          // --self-test (cli/self_test.h)
  bool reference_figures = false;  // --reference-figures
  std::optional<std::string> from;
  SetRequest request;
};
RenderCommand ParseRenderCommand(std::span<const std::string> arguments);

}  // namespace gratings

#endif  // GRATINGS_CLI_RENDER_COMMAND_H_
