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
#ifndef GRATINGS_CLI_PARAMETER_FILE_H_
#define GRATINGS_CLI_PARAMETER_FILE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/parameter_table.h"
#include "cli/sweep_axis.h"

namespace gratings {

inline constexpr std::size_t kParameterFileLimit = std::size_t{16} << 20;  // 16 MiB

struct ParameterFile {
  std::vector<std::size_t> columns;  // for each column, its position in kParameters
  struct Row {
    std::size_t line = 0;            // 1-based line the row starts on
    std::vector<SweepValue> cells;   // one per column, in column order
  };
  std::vector<Row> rows;

  bool HasColumn(std::size_t key) const;
};

ParameterFile ParseParameterFile(std::string_view text, std::string_view source);

}  // namespace gratings

#endif  // GRATINGS_CLI_PARAMETER_FILE_H_
