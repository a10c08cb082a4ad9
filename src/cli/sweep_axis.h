// SweepAxis: the values one option of gratings-render takes over a stimulus set.
//
// An option's text is a list of items separated by ",", each item either one value or a range
// "start:stop:step". A value of a number option is a number text converted exactly as a
// window field converts it (StrToInt), so "$10" or " 7" are values; a value of --pattern is a
// pattern word (plaid, vertical, horizontal), and a pattern range runs over the words in the
// order of the window's pattern items.
//
// A range starts at `start` and adds `step` while the value has not passed `stop`; `stop`
// itself is included when the steps land on it (0:10:4 gives 0, 4, 8). A negative step counts
// down. A step of 0, or a step that leads away from `stop`, is a usage error; start == stop
// gives one value whatever the step.
//
// Each value keeps a text for file names and the manifest: a listed value keeps its text
// exactly as given; a value a range produced gets its decimal number (its pattern word for
// --pattern). Values are produced on demand, so a range of a billion values costs nothing until
// it is walked.
//
// Parse throws EConvertError (the message quotes the element as given) when an element is not
// a number text, UsageError for everything else that is malformed.
#ifndef GRATINGS_CLI_SWEEP_AXIS_H_
#define GRATINGS_CLI_SWEEP_AXIS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/figure_texts.h"  // IsSweepText
#include "runtime/errors.h"

namespace gratings {

struct SweepValue {
  std::string text;     // as given, or the decimal number / pattern word a range produced
  std::int32_t value = 0;
  friend bool operator==(const SweepValue&, const SweepValue&) = default;
};

// Converts one element: a number text by the field rules, or a pattern word.
SweepValue ConvertElement(ParameterKind kind, std::string_view text);

class SweepAxis {
 public:
  // One value, converted (used for single texts and for defaults).
  static SweepAxis Single(ParameterKind kind, std::string_view text);
  // A text in the list-and-range syntax; a text without "," or ":" is one value.
  static SweepAxis Parse(ParameterKind kind, std::string_view text);

  std::uint64_t size() const { return size_; }
  SweepValue At(std::uint64_t i) const;  // i < size()
  // A position whose text is as long as any of the axis's texts (found from the items, without
  // walking a range: a range's longest decimal text is that of its first or its last value).
  std::uint64_t LongestAt() const;

 private:
  struct Item {
    std::string text;          // listed value: its text; range: unused
    std::int64_t start = 0;    // listed value: its value
    std::int64_t step = 0;     // 0: a listed value
    std::uint64_t count = 1;
  };
  ParameterKind kind_ = ParameterKind::kNumber;
  std::vector<Item> items_;
  std::vector<std::uint64_t> ends_;  // ends_[k]: number of values in items 0..k
  std::uint64_t size_ = 0;
};

}  // namespace gratings

#endif  // GRATINGS_CLI_SWEEP_AXIS_H_
