// NameTemplate: the output name of each figure of a stimulus set, from the -o text.
//
// Fields in braces are replaced by the figure's texts: {index} by its number, zero-padded to
// the number of digits of the set's count; {pattern}, {inset-low}, {radius}, ... (the keys of
// kParameters) by the figure's text for that key. "{{" and "}}" stand for a brace. Every other
// byte is kept as given. Parse throws UsageError for an unknown field or an unmatched brace,
// and when even the shortest name the template can give (each field one byte) is too long for
// CheckNameLength.
//
// Texts put into a name never hold "/" (number texts and pattern words cannot), so a field
// never adds a folder level of its own.
//
// CheckNameLengths throws UsageError (CheckNameLength's, naming a figure) when some figure of
// a set gets a name too long for a file, before anything is drawn. The longest name is found
// without walking the set: each key along an axis gives its longest text (SweepAxis::LongestAt)
// and the index is of fixed width, so only the rows of a parameter file are walked, and only
// when the longest cells of its columns could make a name too long.
//
// FindCollision first checks the names' lengths (CheckNameLengths), then tells whether two
// figures of a set get the same name (compared as byte strings), before anything is drawn, in
// memory that does not grow with the set beyond a stated bound:
//   - when {index} is the only field before the first "{index}", or the only field after the
//     last one, the names differ by construction (the index sits at a fixed distance from the
//     start or from the end of every name, fixed width), and nothing is walked;
//   - a set of at most `check_limit` figures (kNameCheckLimit: 32 MiB of hashes) is checked
//     name by name: every name is built once and a 32-bit hash of each is kept; names whose
//     hashes meet are built again in a second walk and compared byte for byte with the
//     earlier ones of the same full hash, so the answer is exact and names the first two
//     figures that meet;
//   - a larger set is decided from the template and the axes: a key that varies along an axis
//     but is not in a template without {index} makes two names meet; when every number field
//     is followed by text that starts with a byte a number text cannot go on with ("_", "-",
//     "/", "."; an index or a pattern word needs none), a name splits back into its fields'
//     texts, and the names differ exactly when every
//     varying key is a field and no axis (and no pair of parameter-file rows) repeats a
//     text, which is checked axis by axis (an axis of at most `axis_limit` texts, hashed as
//     names are; a longer one throws UsageError saying to put {index} at the start or the
//     end, which the template does not do by then) and row by row. Anything else throws
//     UsageError: the set is too large to check, and the message says how to name it.
// Names that differ as strings but reach one file through "..", links or a case-insensitive
// file system are not found here; the set's writer refuses the second file (see SetFiles).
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

// The longest path a file may have, and the longest part of a path between two slashes (the
// name of one folder, or of the file itself), in bytes: Linux's PATH_MAX less its closing NUL
// (a path of PATH_MAX bytes cannot be opened again), and NAME_MAX.
inline constexpr std::size_t kPathLimit = 4095;
inline constexpr std::size_t kNamePartLimit = 255;

// The one bound on every output name of the renderer (one figure's -o name, a set's template,
// each figure's name): throws UsageError when `name` is longer than kPathLimit bytes, or has
// more than kNamePartLimit bytes between two slashes (or before the first, or after the last),
// since no file can be made under it. The message starts with `what`, which names the name
// ("the -o name").
void CheckNameLength(std::string_view name, std::string_view what);

class NameTemplate {
 public:
  static NameTemplate Parse(std::string_view text);

  // The name of `figure` in a set of `count` figures.
  std::string Expand(const SetFigure& figure, std::uint64_t count) const;

  struct Collision {
    std::uint64_t first = 0, second = 0;  // the figures' indexes, first < second
    std::string name;
  };
  // `check_limit` bounds the names checked one by one, `axis_limit` the texts of one axis.
  std::optional<Collision> FindCollision(const FigureSet& set,
                                         std::uint64_t check_limit = kNameCheckLimit,
                                         std::uint64_t axis_limit = kNameCheckLimit) const;
  static constexpr std::uint64_t kNameCheckLimit = std::uint64_t{1} << 23;

  void CheckNameLengths(const FigureSet& set) const;

  // True when the names differ by construction (see above).
  bool IndexSeparatesNames() const;

 private:
  static constexpr std::size_t kIndexField = kParameterCount;
  struct Part {
    std::string literal;          // used when field is none
    std::optional<std::size_t> field;  // a position in kParameters, or kIndexField
  };
  std::optional<Collision> CheckEachName(const FigureSet& set) const;
  std::optional<Collision> DecideFromAxes(const FigureSet& set, std::uint64_t limit,
                                          std::uint64_t axis_limit) const;
  bool SplitsIntoFields() const;
  bool HasField(std::size_t field) const;
  Collision CollisionAt(const FigureSet& set, std::uint64_t first, std::uint64_t second) const;

  std::vector<Part> parts_;
};

// The number of decimal digits of `count` (at least 1).
int IndexWidth(std::uint64_t count);

}  // namespace gratings

#endif  // GRATINGS_CLI_NAME_TEMPLATE_H_
