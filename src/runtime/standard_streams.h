// OpenMissingStandardStreams: makes sure descriptors 0, 1 and 2 are open before the program
// opens any file of its own.
//
// A program started with one of them closed (`prog 2>&-`) would otherwise hand that number to
// the first file it opens, and its error lines or output would then be written into that file
// (a manifest, a picture). Each closed one is opened on /dev/null (standard input for reading,
// the others for writing), as careful Unix programs do; open ones are left alone. Call it first
// thing in main, before any other thread exists. Gives false when one could not be opened; the
// program should then end at once without writing anything.
//
// WasClosedAtStart(fd): whether descriptor `fd` (0, 1 or 2) was closed when
// OpenMissingStandardStreams ran and is now /dev/null: output asked for on it (a figure to
// standard output, --help) cannot reach anyone and must fail rather than vanish.
#ifndef GRATINGS_RUNTIME_STANDARD_STREAMS_H_
#define GRATINGS_RUNTIME_STANDARD_STREAMS_H_

namespace gratings {

[[nodiscard]] bool OpenMissingStandardStreams();
bool WasClosedAtStart(int fd);

}  // namespace gratings

#endif  // GRATINGS_RUNTIME_STANDARD_STREAMS_H_
