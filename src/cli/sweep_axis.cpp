/*
 * Turns an option's text into items with running totals of their value counts, and computes a
 * value from its position on demand. Parse splits at commas, then at colons, and appends each item
 * to items_ together with the new total to ends_. At searches those totals for the item that holds
 * a position, so the two vectors must stay the same length. LongestAt calls At on a few candidate
 * positions.
 */
#include "cli/sweep_axis.h"

#include <algorithm>
#include <string>

#include "parameters/figure_texts.h"
#include "runtime/str_to_int.h"

namespace gratings {

namespace {

// Empty parts are kept: "1,,2" gives three parts, and an empty text gives one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

SweepValue ConvertElement(ParameterKind kind, std::string_view text) {
  return {std::string(text), ConvertText(kind, text)};
}

// The text is not split, so a comma or colon reaches the conversion as part of the element.
SweepAxis SweepAxis::Single(ParameterKind kind, std::string_view text) {
  SweepAxis axis;
  axis.kind_ = kind;
  axis.items_.push_back({std::string(text), ConvertElement(kind, text).value, 0, 1});
  axis.ends_.push_back(1);
  axis.size_ = 1;
  return axis;
}

SweepAxis SweepAxis::Parse(ParameterKind kind, std::string_view text) {
  SweepAxis axis;
  axis.kind_ = kind;
  for (std::string_view item : Split(text, ',')) {
    const std::vector<std::string_view> parts = Split(item, ':');
    Item parsed;
    if (parts.size() == 1) {
      parsed.start = ConvertElement(kind, item).value;
      parsed.text = std::string(item);
    } else if (parts.size() == 3) {
      const std::int64_t start = ConvertElement(kind, parts[0]).value;
      const std::int64_t stop = ConvertElement(kind, parts[1]).value;
      // The step is a number text even over pattern words.
      const std::int64_t step = StrToInt(parts[2]);
      if (step == 0) throw UsageError("the range " + Quoted(item) + " has a step of 0");
      if ((stop > start && step < 0) || (stop < start && step > 0)) {
        throw UsageError("the range " + Quoted(item) + " never reaches its end");
      }
      parsed.start = start;
      parsed.step = step;
      // The step points towards stop by now, so the quotient is not negative; it truncates, and
      // 0:10:4 gives 10 / 4 + 1 = 3 values.
      parsed.count = static_cast<std::uint64_t>((stop - start) / step) + 1;
    } else {
      throw UsageError("the range " + Quoted(item) + " is not of the form start:stop:step");
    }
    axis.size_ += parsed.count;
    axis.ends_.push_back(axis.size_);
    axis.items_.push_back(std::move(parsed));
  }
  return axis;
}

SweepValue SweepAxis::At(std::uint64_t i) const {
  // The first total greater than i marks the item: "5,0:10:4" has totals 1 and 4, so i = 2 finds
  // the range at offset 1, value 4.
  const auto k = static_cast<std::size_t>(
      std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
  const Item& item = items_[k];
  if (item.step == 0) return {item.text, static_cast<std::int32_t>(item.start)};
  const std::uint64_t offset = i - (k == 0 ? 0 : ends_[k - 1]);
  const auto value = static_cast<std::int32_t>(item.start +
                                               static_cast<std::int64_t>(offset) * item.step);
  if (kind_ == ParameterKind::kPattern) {
    return {std::string(kPatternNames[static_cast<std::size_t>(value)]), value};
  }
  return {std::to_string(value), value};
}

std::uint64_t SweepAxis::LongestAt() const {
  std::uint64_t best = 0;
  std::size_t best_size = 0;
  auto consider = [&](std::uint64_t position) {
    const std::size_t size = At(position).text.size();
    // Strictly longer, so the earliest of equally long texts wins.
    if (size > best_size) {
      best = position;
      best_size = size;
    }
  };
  for (std::size_t k = 0; k < items_.size(); ++k) {
    const std::uint64_t first = k == 0 ? 0 : ends_[k - 1];
    const Item& item = items_[k];
    if (item.step != 0 && kind_ == ParameterKind::kPattern) {
      for (std::uint64_t i = 0; i < item.count; ++i) consider(first + i);  // three words at most
    } else {
      // The decimal text of a value between two others is no longer than the longer of theirs.
      consider(first);
      // In 5:-10:-5 the last value is the longest, with three characters.
      consider(first + item.count - 1);
    }
  }
  return best;
}

}  // namespace gratings
