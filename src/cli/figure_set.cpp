/*
 * Numbers the figures of a set like a mixed-radix counter: the parameter file's row is the most
 * significant digit, followed by one digit per key. The constructor multiplies the sizes into the
 * count, a cursor steps through the digits in order, and the index functions convert between
 * digits and number directly. They all rely on the same digit order and on AxisSize, so a change
 * to one must be matched in the others.
 */
#include "cli/figure_set.h"

#include <limits>
#include <utility>

namespace gratings {

TFigureParams SetFigure::Params() const {
  TFigureParams params;
  for (std::size_t k = 0; k < kParameterCount; ++k) params.*kParameters[k].member = values[k].value;
  return params;
}

FigureTexts SetFigure::Texts() const {
  FigureTexts texts;
  for (std::size_t k = 0; k < kParameterCount; ++k) texts[k] = values[k].text;
  return texts;
}

FigureSet::FigureSet(std::array<SweepAxis, kParameterCount> axes, std::optional<ParameterFile> file)
    : axes_(std::move(axes)), file_(std::move(file)) {
  std::uint64_t count = file_ ? file_->RowCount() : 1;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const std::uint64_t n = AxisSize(k);
    // Dividing first finds the overflow before the product can wrap; an axis of size 0 passes and
    // makes the count 0.
    if (n != 0 && count > std::numeric_limits<std::uint64_t>::max() / n) {
      throw UsageError("the set has more figures than can be counted");
    }
    count *= n;
  }
  count_ = count;
}

// A key filled from a file column counts as size 1, so its digit stays 0 and adds no combinations.
std::uint64_t FigureSet::AxisSize(std::size_t key) const {
  return FromAxis(key) ? axes_[key].size() : 1;
}

bool FigureSet::Varies(std::size_t key) const {
  if (!FromAxis(key)) return file_->RowCount() > 1;
  return axes_[key].size() > 1;
}

std::uint64_t FigureSet::IndexAt(std::size_t row, std::size_t key,
                                 std::uint64_t position) const {
  // Later keys vary faster: a key's stride is the product of the sizes of the keys after it,
  // and a row's the product of them all.
  std::uint64_t stride = 1;
  for (std::size_t k = kParameterCount; k-- > key + 1;) stride *= AxisSize(k);
  std::uint64_t row_stride = stride;
  // Carries on from the key itself down to key 0. If the last two axes have 3 and 4 values,
  // position 2 on the axis of 3 has stride 4, giving 1 + 2 * 4 = 9 in row 0.
  for (std::size_t k = key + 1; k-- > 0;) row_stride *= AxisSize(k);
  return 1 + row * row_stride + position * stride;
}

std::uint64_t FigureSet::IndexOf(
    std::size_t row, const std::array<std::uint64_t, kParameterCount>& positions) const {
  std::uint64_t index = 0;
  for (std::size_t k = 0; k < kParameterCount; ++k) index = index * AxisSize(k) + positions[k];
  return 1 + row * (count_ / (file_ ? file_->RowCount() : 1)) + index;
}

FigureSet::Cursor::Cursor(const FigureSet& set) : set_(&set) {
  if (set.file_) rows_.emplace(set.file_->Rows());
}

bool FigureSet::Cursor::Next(SetFigure& figure) {
  const FigureSet& set = *set_;
  if (produced_ == set.count_) return false;
  // The first figure has every digit at 0, so the odometer stays put, but the first file row must
  // still be read.
  bool next_row = produced_ == 0;
  if (produced_ > 0) {
    // Advance the odometer; when every axis wraps round, move on to the next row.
    std::size_t k = kParameterCount;
    while (k > 0) {
      --k;
      if (++digit_[k] < set.AxisSize(k)) break;
      digit_[k] = 0;
      if (k == 0) next_row = true;
    }
  }
  if (next_row && rows_) rows_->Next(row_);
  ++produced_;
  figure.index = produced_;
  set.Fill(rows_ ? &row_ : nullptr, digit_, figure);
  return true;
}

void FigureSet::Fill(const ParameterFile::Row* row,
                     const std::array<std::uint64_t, kParameterCount>& digits,
                     SetFigure& figure) const {
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    if (FromAxis(k)) figure.values[k] = axes_[k].At(digits[k]);
  }
  if (row != nullptr) {
    for (std::size_t c = 0; c < file_->columns.size(); ++c) {
      figure.values[file_->columns[c]] = row->cells[c];
    }
  }
}

SetFigure FigureSet::At(std::uint64_t index) const {
  std::array<std::uint64_t, kParameterCount> digits{};
  // Undoes IndexOf, so the index must be at least 1. If the last two axes have 3 and 4 values,
  // index 10 leaves 9: the digits are 9 % 4 = 1 and 2 % 3 = 2, and the 0 that remains is the row.
  std::uint64_t rest = index - 1;
  for (std::size_t k = kParameterCount; k-- > 0;) {
    digits[k] = rest % AxisSize(k);
    rest /= AxisSize(k);
  }
  SetFigure figure;
  figure.index = index;
  if (file_) {
    const ParameterFile::Row row = file_->RowAt(static_cast<std::size_t>(rest));
    Fill(&row, digits, figure);
  } else {
    Fill(nullptr, digits, figure);
  }
  return figure;
}

}  // namespace gratings
