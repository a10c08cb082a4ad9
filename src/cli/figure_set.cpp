#include "cli/figure_set.h"

#include <limits>
#include <utility>

namespace gratings {

TFigureParams SetFigure::Params() const {
  TFigureParams params;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) params.*kSetKeys[k].member = values[k].value;
  return params;
}

FigureSet::FigureSet(std::array<SweepAxis, kSetKeyCount> axes, std::optional<ParameterFile> file)
    : axes_(std::move(axes)), file_(std::move(file)) {
  std::uint64_t count = file_ ? file_->rows.size() : 1;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) {
    const std::uint64_t n = AxisSize(k);
    if (n != 0 && count > std::numeric_limits<std::uint64_t>::max() / n) {
      throw UsageError("the set has more figures than can be counted");
    }
    count *= n;
  }
  count_ = count;
}

std::uint64_t FigureSet::AxisSize(std::size_t key) const {
  return file_ && file_->HasColumn(key) ? 1 : axes_[key].size();
}

bool FigureSet::Varies(std::size_t key) const {
  if (file_ && file_->HasColumn(key)) return file_->rows.size() > 1;
  return axes_[key].size() > 1;
}

bool FigureSet::Cursor::Next(SetFigure& figure) {
  const FigureSet& set = *set_;
  if (produced_ == set.count_) return false;
  if (produced_ > 0) {
    // Advance the odometer; when every axis wraps round, move on to the next row.
    std::size_t k = kSetKeyCount;
    while (k > 0) {
      --k;
      if (++digit_[k] < set.AxisSize(k)) break;
      digit_[k] = 0;
      if (k == 0) ++row_;
    }
  }
  ++produced_;
  figure.index = produced_;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) {
    if (!(set.file_ && set.file_->HasColumn(k))) figure.values[k] = set.axes_[k].At(digit_[k]);
  }
  if (set.file_) {
    const ParameterFile::Row& row = set.file_->rows[row_];
    for (std::size_t c = 0; c < set.file_->columns.size(); ++c) {
      figure.values[set.file_->columns[c]] = row.cells[c];
    }
  }
  return true;
}

}  // namespace gratings
