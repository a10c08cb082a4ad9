// ExitStatus: the statuses the programs end with, one type for every command, so that a
// status is always one of these and each is written in one place.
//   kSuccess  everything asked for was done (the file written, the help shown)
//   kFailure  drawing stopped with an error, a file or a stream could not be written, or the
//             program could not start its standard streams
//   kUsage    a usage error, or a text that does not convert: nothing was drawn
#ifndef GRATINGS_RUNTIME_EXIT_STATUS_H_
#define GRATINGS_RUNTIME_EXIT_STATUS_H_

namespace gratings {

enum class ExitStatus : int { kSuccess = 0, kFailure = 1, kUsage = 2 };

// The number main returns.
constexpr int ExitCode(ExitStatus status) { return static_cast<int>(status); }

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_EXIT_STATUS_H_
