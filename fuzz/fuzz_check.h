// What the fuzz harnesses share: a check that stops the run (so the fuzzer keeps the input as
// a finding) and the property every reported error must have.
#ifndef GRATINGS_FUZZ_FUZZ_CHECK_H_
#define GRATINGS_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/error_line.h"

// Stops the process with a message when `condition` is false.
#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace gratings {

// A message is shown as one line of bounded length, whatever bytes it holds.
inline void CheckShownAsOneLine(std::string_view message) {
  const std::string line = ErrorLine(message);
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  FUZZ_CHECK(line.size() <= 4 * kErrorLineShown + 64);  // an escape takes at most four bytes
}

}  // namespace gratings

#endif  // GRATINGS_FUZZ_FUZZ_CHECK_H_
