// The parameter-file reader: any bytes give figures, one per row with a cell per column, or a
// usage error naming the file and the line, shown as one line.
#include <cstdint>
#include <set>
#include <string_view>

#include "cli/parameter_file.h"
#include "runtime/errors.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const ParameterFile file = ParseParameterFile(text, "fuzz.csv");
    const std::set<std::size_t> columns(file.columns.begin(), file.columns.end());
    FUZZ_CHECK(columns.size() == file.columns.size());
    for (const std::size_t column : file.columns) FUZZ_CHECK(column < kParameterCount);
    std::size_t line = 0;
    for (const ParameterFile::Row& row : file.rows) {
      FUZZ_CHECK(row.cells.size() == file.columns.size());
      FUZZ_CHECK(row.line > line);
      line = row.line;
    }
  } catch (const UsageError& e) {
    FUZZ_CHECK(e.Message().starts_with("fuzz.csv"));
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
