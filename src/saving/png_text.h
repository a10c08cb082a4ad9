// What writing and reading PNG files share: a text chunk, and the error of a PNG file that
// cannot be read or written.
#ifndef GRATINGS_SAVING_PNG_TEXT_H_
#define GRATINGS_SAVING_PNG_TEXT_H_

#include <string>

#include "runtime/errors.h"

namespace gratings {

struct PngText {
  std::string keyword;
  std::string text;
  friend bool operator==(const PngText&, const PngText&) = default;
};

// A PNG that cannot be read or written. `damaged` tells a file that starts as a PNG file but
// is cut short or corrupt (a chunk's checksum, its length, its compressed data) from bytes
// that are not a PNG file at all.
class PngError : public Exception {
 public:
  explicit PngError(std::string message, bool damaged = false)
      : Exception(std::move(message)), damaged_(damaged) {}
  bool Damaged() const { return damaged_; }

 private:
  bool damaged_;
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_PNG_TEXT_H_
