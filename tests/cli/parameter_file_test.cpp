// Parameter files: the header, RFC 4180 cells, and the rows that must be refused with their
// line.
#include "cli/parameter_file.h"

#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

#include "runtime/errors.h"

namespace gratings {
namespace {

// Checks that ParseParameterFile turns CSV text into rows of converted cells, and that bad input
// is refused with a UsageError. Rows come back by position through RowAt or in order through a
// Reader, and both ways must agree on cells and line numbers. A cell keeps its text as written
// next to the converted value. The name passed beside the text, p.csv, serves to open the error
// messages.
TEST(ParameterFileTest, ReadsColumnsAndConvertedCells) {
  // Mixes what one file may hold: a UTF-8 byte order mark, both kinds of line end, a blank line,
  // quoted cells and a last row without a line end.
  const ParameterFile file = ParseParameterFile(
      "\xEF\xBB\xBFradius,pattern,inset-period\r\n"
      "100,plaid,4\r\n"
      "\r\n"
      "\"$40\",\"horizontal\",\" 8\"\n"
      "0x10,vertical,-3",
      "p.csv");
  // Columns are stored as parameter indices in header order: radius is 7, pattern 0 and
  // inset-period 5.
  EXPECT_EQ(file.columns, (std::vector<std::size_t>{7, 0, 5}));
  ASSERT_EQ(file.RowCount(), 3u);
  EXPECT_EQ(file.RowAt(0).line, 2u);
  EXPECT_EQ(file.RowAt(1).line, 4u);
  EXPECT_EQ(file.RowAt(2).line, 5u);
  EXPECT_EQ(file.RowAt(1).cells,
            (std::vector<SweepValue>{{"$40", 64}, {"horizontal", 2}, {" 8", 8}}));
  EXPECT_EQ(file.RowAt(2).cells,
            (std::vector<SweepValue>{{"0x10", 16}, {"vertical", 1}, {"-3", -3}}));
  // LongestText takes a column's position in the file, while HasColumn below takes a parameter
  // index: radius is 0 for the one and 7 for the other.
  EXPECT_EQ(file.LongestText(0), 4u);   // "0x10"
  EXPECT_EQ(file.LongestText(1), 10u);  // "horizontal"
  EXPECT_TRUE(file.HasColumn(7));
  EXPECT_FALSE(file.HasColumn(8));
}

// Rows are read again from the text when asked for: in order, or one by one from the nearest
// mark. Rows far past the first marks, after blank lines and with cells in quotes,
// come back with their own cells and lines.
TEST(ParameterFileTest, RowsReadAgainAreTheRowsOfTheFile) {
  std::string text = "radius,pattern\n";
  std::vector<std::pair<std::size_t, std::string>> expected;  // line, radius text
  std::size_t line = 2;
  for (int i = 0; i < 300; ++i) {
    const std::string radius = std::to_string(i * 7);
    expected.emplace_back(line, radius);
    // True for i = 7, 57, up to 257, which moves the later line numbers ahead of a plain row
    // count.
    if (i % 50 == 7) {
      text += "\"" + radius + "\",\"plaid\"\n\n\r\n";  // then two blank lines
      line += 3;
    } else {
      text += radius + ",plaid\r\n";
      line += 1;
    }
  }
  const ParameterFile file = ParseParameterFile(text, "p.csv");
  ASSERT_EQ(file.RowCount(), expected.size());
  ParameterFile::Reader rows = file.Rows();
  ParameterFile::Row row;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(rows.Next(row));
    EXPECT_EQ(row.line, expected[r].first);
    EXPECT_EQ(row.cells[0], (SweepValue{expected[r].second, static_cast<std::int32_t>(r * 7)}));
    // Asking for a row by position between two calls of Next must not disturb the reader's place.
    const ParameterFile::Row at = file.RowAt(r);
    EXPECT_EQ(at.line, row.line);
    EXPECT_EQ(at.cells, row.cells);
  }
  EXPECT_FALSE(rows.Next(row));
}

TEST(ParameterFileTest, BadFilesNameTheLineOfTheFault) {
  // Taken from the error class itself, so the expected text follows its wording.
  const std::string not_a_number = EConvertError("1 0").Message();
  // The cell count is checked before conversion: a lone comma under one column is reported as two
  // cells, not as empty text that does not convert.
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"radius\n10\n20\n1 0\n30\n", "p.csv, line 4: " + not_a_number},
      {"radius,pattern\n10,plaid\n20,round\n",
       "p.csv, line 3: unknown pattern 'round' (plaid, vertical or horizontal)"},
      // A quoted cell spanning lines: the fault is reported at the line its row starts on.
      {"pattern,radius\n\"plaid\n\",10\n", "p.csv, line 2: unknown pattern 'plaid\n' (plaid, "
                                          "vertical or horizontal)"},
      {"radius\n10\n\n\"1 0\"\n", "p.csv, line 4: " + not_a_number},
      {"radius,background\n10\n", "p.csv, line 2: expected 2 cells as in the header, found 1"},
      {"radius\n10,20\n", "p.csv, line 2: expected 1 cells as in the header, found 2"},
      {"radius\n,\n", "p.csv, line 2: expected 1 cells as in the header, found 2"},
      {"radius\n\"10\n", "p.csv, line 2: a quoted cell is not closed"},
      {"radius\n\"10\"x\n", "p.csv, line 2: text after the closing quote of a cell"},
      {"radius\n1\"0\n", "p.csv, line 2: a double quote inside an unquoted cell"},
      {"radius,size\n10,20\n",
       "p.csv, line 1: unknown column 'size' (pattern, inset-low, inset-high, surround-low, "
       "surround-high, inset-period, surround-period, radius, background)"},
      {"radius,radius\n10,20\n", "p.csv, line 1: the column 'radius' appears twice"},
      {"--radius\n10\n", "p.csv, line 1: unknown column '--radius' (pattern, inset-low, "
                         "inset-high, surround-low, surround-high, inset-period, "
                         "surround-period, radius, background)"},
      {"", "p.csv: no header row naming the columns"},
      {"\n\n", "p.csv: no header row naming the columns"},
      {"radius\n", "p.csv: no figure rows after the header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseParameterFile(c.text, "p.csv");
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ParameterFileTest, AnEmptyCellDoesNotConvert) {
  EXPECT_THROW(ParseParameterFile("radius,background\n10,\n", "p.csv"), UsageError);
  // A line holding only a pair of quotes is a row with one empty cell, not a blank line to skip.
  EXPECT_THROW(ParseParameterFile("radius\n\"\"\n", "p.csv"), UsageError);
}

}  // namespace
}  // namespace gratings
