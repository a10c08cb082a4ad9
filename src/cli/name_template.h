// NameTemplate: the output name of each figure of a stimulus set, from the -o text.
//
// Fields in braces are replaced by the figure's texts: {index} by its number, zero-padded to
// the number of digits of the set's count; {pattern}, {inset-low}, {radius}, ... (the keys of
// kSetKeys) by the figure's text for that key. "{{" and "}}" stand for a brace. Every other
// byte is kept as given. Parse throws UsageError for an unknown field or an unmatched brace.
//
// Texts put into a name never hold "/" (number texts and pattern words cannot), so a field
// never adds a folder level of its own.
//
// FindCollision tells whether two figures of a set get the same name (compared as byte
// strings), before anything is drawn:
//   - when {index} is the only field before the first "{index}", or the only field after the
//     last one, the names differ by construction (the index sits at a fixed distance from the
//     start or from the end of every name, fixed width), and nothing is walked;
//   - otherwise every name is built once and a 64-bit hash of each is kept (8 bytes a figure);
//     names whose hashes meet are built again in a second walk and compared byte for byte, so
//     the answer is exact.
// Names that differ as strings but reach one file through "..", links or a case-insensitive
// file system are not detected.
#ifndef GRATINGS_CLI_NAME_TEMPLATE_H_
#define GRATINGS_CLI_NAME_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/figure_set.h"

namespace gratings {

class NameTemplate {
 public:
  static NameTemplate Parse(std::string_view text);

  // The name of `figure` in a set of `count` figures.
  std::string Expand(const SetFigure& figure, std::uint64_t count) const;

  struct Collision {
    std::uint64_t first = 0, second = 0;  // the figures' indexes, first < second
    std::string name;
  };
  std::optional<Collision> FindCollision(const FigureSet& set) const;

  // True when the names differ by construction (see above).
  bool IndexSeparatesNames() const;

 private:
  static constexpr std::size_t kIndexField = kSetKeyCount;
  struct Part {
    std::string literal;          // used when field is none
    std::optional<std::size_t> field;  // a position in kSetKeys, or kIndexField
  };
  std::vector<Part> parts_;
};

// The number of decimal digits of `count` (at least 1).
int IndexWidth(std::uint64_t count);

}  // namespace gratings

#endif  // GRATINGS_CLI_NAME_TEMPLATE_H_
