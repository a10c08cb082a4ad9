// RunSetCommand: gratings-render's run once its command line is read: a stimulus set (a list
// or a range in an option, a parameter file, or a manifest), or one figure, which is a set of
// one.
//
// Before anything is drawn, every option text and every row of the parameter file is
// converted, the output template is read and checked for two figures sharing a name, and the
// manifest is created ("-": standard output); any fault there ends the run with exit status 2
// (1 when the manifest cannot be created) and one line on `err`. Then the figures are drawn
// on `jobs` threads (fewer when the system refuses threads: one line says so) and written as
// they are finished, each through the program's file writer, into folders created as needed.
// A figure whose drawing stops with an error is reported as one line on `err`,
// "gratings-render: figure N: <error>", and written only with keep_partial; a file that
// cannot be written is reported the same way; the set goes on. A set removes no file and
// writes only under its figures' own names (an earlier file there is replaced): when a
// figure fails and something is under its name already, it is left there and the line (and
// the manifest row) says "an earlier file is still at NAME; it is not this figure". Figures
// never write the manifest, the parameter file or the --from file, whatever names reach them
// (a pipe or device the manifest is, too). Lines and manifest rows come in figure order.
//
// However the set ends, every file it made is in the manifest with its digest or named on a
// line, and the status is kSuccess only when every figure was made and listed: memory that
// runs out (threads stop and others draw their figures; an error outside a figure stops
// the set in order, the rows pending written), a file size limit (SIGXFSZ ends nothing), a
// manifest removed while the set runs (one line says so and which rows went with it).
//
// Durability: new files are made durable in batches (SyncBatch), and a figure's line and row
// are given only once its file is on stable storage; so every row names a durable file.
//
// SIGINT, SIGTERM or SIGHUP stop a set in order: no figure is started after it, those in
// flight are finished, every file made is in the manifest, which is then flushed, and the
// process ends by the signal. A second signal ends it at once, saves in progress undone.
//
// One figure (IsSetRequest false: no list, range, parameter file or manifest) goes the same way,
// except that the output name is a file name used as given ("-" writes to `out`), no folder is
// created, its file is flushed before the run ends, an error line has no "figure N: ", and a
// file already under the name is left as it is, without a word, when the figure fails.
//
// Exit status: kSuccess every figure was written; kFailure some figure failed (or the manifest
// could not be written, or standard output was asked for and was closed at start); kUsage a
// usage error or a text that does not convert.
#ifndef GRATINGS_CLI_SET_COMMAND_H_
#define GRATINGS_CLI_SET_COMMAND_H_

#include <cstdio>

#include "cli/set_plan.h"
#include "runtime/exit_status.h"

namespace gratings {

// The line for output asked of a standard output that was closed when the program started.
inline constexpr char kStandardOutputClosed[] =
    "standard output was closed when the program started; nothing can be written to it";

ExitStatus RunSetCommand(const SetRequest& request, std::FILE* in, std::FILE* out,
                         std::FILE* err);

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_COMMAND_H_
