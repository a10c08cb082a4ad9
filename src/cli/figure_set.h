// FigureSet: the figures of a stimulus set, walked one at a time without ever holding them all.
//
// The set is the Cartesian product of nine axes (one per key of kParameters) with --pattern
// outermost and the last key varying fastest; with a parameter file it is each row of the file
// (outermost, in file order) combined with that product, where the file's columns replace the
// axes of their keys. Figures are numbered from 1 in that order.
//
// Count() is exact; it throws UsageError when the set has more figures than a 64-bit count
// holds. A Cursor is an odometer over the axes: Next() costs a few value look-ups (and reading
// the parameter file's next row when the axes wrap round) and no memory that grows with the
// set.
#ifndef GRATINGS_CLI_FIGURE_SET_H_
#define GRATINGS_CLI_FIGURE_SET_H_

#include <array>
#include <cstdint>
#include <optional>

#include "cli/parameter_file.h"
#include "cli/sweep_axis.h"
#include "figure/figure_params.h"
#include "parameters/figure_texts.h"

namespace gratings {

struct SetFigure {
  std::uint64_t index = 0;                          // 1-based
  std::array<SweepValue, kParameterCount> values;  // in kParameters order
  TFigureParams Params() const;
  FigureTexts Texts() const;
};

class FigureSet {
 public:
  FigureSet(std::array<SweepAxis, kParameterCount> axes, std::optional<ParameterFile> file);

  std::uint64_t Count() const { return count_; }
  // Whether figures of the set can differ in the value of `key`.
  bool Varies(std::size_t key) const;

  // The axis of `key` (not used for a key that is a column of the parameter file), and the
  // parameter file, if any.
  const SweepAxis& Axis(std::size_t key) const { return axes_[key]; }
  const ParameterFile* File() const { return file_ ? &*file_ : nullptr; }
  // Whether `key` takes its values from the axis (not from a column of the parameter file).
  bool FromAxis(std::size_t key) const { return !(file_ && file_->HasColumn(key)); }
  // The index of the figure of row `row` (0 without a parameter file) whose axis of `key` is
  // at position `position` and every other axis at its first value.
  std::uint64_t IndexAt(std::size_t row, std::size_t key, std::uint64_t position) const;
  // The index of the figure of row `row` (0 without a parameter file) whose axis of each key
  // is at positions[key] (0 for a key that is a column of the parameter file).
  std::uint64_t IndexOf(std::size_t row,
                        const std::array<std::uint64_t, kParameterCount>& positions) const;
  // The figure of `index` (1 to Count()), without walking to it.
  SetFigure At(std::uint64_t index) const;

  class Cursor {
   public:
    explicit Cursor(const FigureSet& set);
    // Fills `figure` with the next figure; false after the last one.
    bool Next(SetFigure& figure);

   private:
    const FigureSet* set_;
    std::uint64_t produced_ = 0;
    std::array<std::uint64_t, kParameterCount> digit_{};
    // The parameter file's rows, read one after another as the odometer wraps round.
    std::optional<ParameterFile::Reader> rows_;
    ParameterFile::Row row_;
  };
  Cursor Walk() const { return Cursor(*this); }

 private:
  std::uint64_t AxisSize(std::size_t key) const;
  void Fill(const ParameterFile::Row* row,
            const std::array<std::uint64_t, kParameterCount>& digits, SetFigure& figure) const;

  std::array<SweepAxis, kParameterCount> axes_;
  std::optional<ParameterFile> file_;
  std::uint64_t count_ = 1;
};

}  // namespace gratings

#endif  // GRATINGS_CLI_FIGURE_SET_H_
