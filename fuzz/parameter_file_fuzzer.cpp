// The parameter-file reader: any bytes give figures, one per row with a cell per column, or a
// usage error naming the file and the line, shown as one line.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parameter_file.h"
#include "runtime/errors.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const ParameterFile file = ParseParameterFile(std::string(text), "fuzz.csv");
    const std::vector<std::size_t>& columns = file.columns;
    FUZZ_CHECK(std::set<std::size_t>(columns.begin(), columns.end()).size() == columns.size());
    for (const std::size_t column : columns) FUZZ_CHECK(column < kParameterCount);
    // The rows read in order are the rows read one by one, as many as counted, each with a
    // cell per column and no cell longer than its column's longest.
    std::size_t line = 0, count = 0;
    ParameterFile::Reader rows = file.Rows();
    for (ParameterFile::Row row; rows.Next(row); ++count) {
      FUZZ_CHECK(row.cells.size() == columns.size());
      FUZZ_CHECK(row.line > line);
      line = row.line;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        FUZZ_CHECK(row.cells[c].text.size() <= file.LongestText(c));
      }
      const ParameterFile::Row again = file.RowAt(count);
      FUZZ_CHECK(again.line == row.line && again.cells == row.cells);
    }
    FUZZ_CHECK(count == file.RowCount() && count > 0);
  } catch (const UsageError& e) {
    FUZZ_CHECK(e.Message().starts_with("fuzz.csv"));
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
