// RunRenderCommand: the batch renderer's whole run, from its command-line arguments (the
// program name first) to its exit status.
//
// Renders one figure the way the window does after one redraw (a white picture, DrawFigure
// once) and writes the picture file. Every option text is converted like the window's fields,
// in the window's reading order, so the first bad text reported is the one the window would
// report. Errors go to `err` as one line, "gratings-render: " followed by the error box's text.
//
// Exit status: 0 the file was written; 1 drawing stopped with an error (nothing written unless
// --keep-partial) or the file could not be written; 2 a usage error or a text that does not
// convert (nothing written). The file is written to `out` when the output name is "-".
#ifndef GRATINGS_CLI_RENDER_COMMAND_H_
#define GRATINGS_CLI_RENDER_COMMAND_H_

#include <QStringList>

#include <cstdio>

namespace gratings {

inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunRenderCommand(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace gratings

#endif  // GRATINGS_CLI_RENDER_COMMAND_H_
