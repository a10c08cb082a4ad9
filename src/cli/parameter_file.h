// ParameterFile: the figures of a stimulus set listed one per row of a CSV text.
//
// The first row names the columns: keys of kParameters ("pattern", "radius", "inset-period", ...),
// each at most once, in any order. Every further row is one figure and has one cell per column;
// a cell is one value as typed in a window field (a number text, or a pattern word in the
// "pattern" column), converted here so that a bad cell is found before anything is drawn.
//
// CSV as in RFC 4180: cells separated by ",", rows ended by LF or CRLF (the last row may lack
// it), a cell in double quotes may hold ",", line breaks and doubled quotes. Blank lines are
// skipped; a UTF-8 byte-order mark before the header is ignored.
//
// Parse throws UsageError naming `source` and the line a bad row starts on. The renderer reads
// at most kParameterFileLimit bytes of a parameter file.
//
// Memory: the file keeps the text once, and where every kRowsPerMark-th row starts (a file of
// millions of one-byte cells costs little more than its own size). A row is read again from the
// text when it is asked for: a Reader goes through the rows in order at the cost of reading
// each once; RowAt reads at most kRowsPerMark rows. A row read again converts without error,
// since the same cells were converted when the file was parsed.
#ifndef GRATINGS_CLI_PARAMETER_FILE_H_
#define GRATINGS_CLI_PARAMETER_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/parameter_table.h"
#include "cli/sweep_axis.h"

namespace gratings {

inline constexpr std::size_t kParameterFileLimit = std::size_t{16} << 20;  // 16 MiB

class ParameterFile {
 public:
  struct Row {
    std::size_t line = 0;            // 1-based line the row starts on
    std::vector<SweepValue> cells;   // one per column, in column order
  };

  // The rows in file order.
  class Reader {
   public:
    // Fills `row` with the next row; false after the last one.
    bool Next(Row& row);

   private:
    friend class ParameterFile;
    Reader(const ParameterFile& file, std::size_t offset, std::size_t line)
        : file_(&file), offset_(offset), line_(line) {}
    const ParameterFile* file_;
    std::size_t offset_, line_;        // where the next row's record starts
    std::vector<std::string> texts_;   // the cells' texts of the last row read
  };

  std::vector<std::size_t> columns;  // for each column, its position in kParameters
  bool HasColumn(std::size_t key) const;
  std::size_t RowCount() const { return row_count_; }
  // The row of `index` (0 to RowCount() - 1).
  Row RowAt(std::size_t index) const;
  Reader Rows() const { return Reader(*this, marks_.front().offset, marks_.front().line); }
  // The size in bytes of the longest text of column `column` (a position in `columns`).
  std::size_t LongestText(std::size_t column) const { return longest_[column]; }

  static constexpr std::size_t kRowsPerMark = 64;

 private:
  friend ParameterFile ParseParameterFile(std::string text, std::string_view source);
  struct Mark {
    std::size_t offset = 0, line = 0;  // where a row's record starts, and its line
  };
  std::string text_;
  std::vector<Mark> marks_;  // marks_[k]: row k * kRowsPerMark
  std::size_t row_count_ = 0;
  std::vector<std::size_t> longest_;
};

// Takes `text` over (a parameter file of 16 MiB is not copied when it is moved in).
ParameterFile ParseParameterFile(std::string text, std::string_view source);

}  // namespace gratings

#endif  // GRATINGS_CLI_PARAMETER_FILE_H_
