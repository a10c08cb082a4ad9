// Parameter files: the header, RFC 4180 cells, and the rows that must be refused with their
// line.
#include "cli/parameter_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/errors.h"

namespace gratings {
namespace {

TEST(ParameterFileTest, ReadsColumnsAndConvertedCells) {
  const ParameterFile file = ParseParameterFile(
      "\xEF\xBB\xBFradius,pattern,inset-period\r\n"
      "100,plaid,4\r\n"
      "\r\n"
      "\"$40\",\"horizontal\",\" 8\"\n"
      "0x10,vertical,-3",
      "p.csv");
  EXPECT_EQ(file.columns, (std::vector<std::size_t>{7, 0, 5}));
  ASSERT_EQ(file.rows.size(), 3u);
  EXPECT_EQ(file.rows[0].line, 2u);
  EXPECT_EQ(file.rows[1].line, 4u);
  EXPECT_EQ(file.rows[2].line, 5u);
  EXPECT_EQ(file.rows[1].cells,
            (std::vector<SweepValue>{{"$40", 64}, {"horizontal", 2}, {" 8", 8}}));
  EXPECT_EQ(file.rows[2].cells,
            (std::vector<SweepValue>{{"0x10", 16}, {"vertical", 1}, {"-3", -3}}));
  EXPECT_TRUE(file.HasColumn(7));
  EXPECT_FALSE(file.HasColumn(8));
}

TEST(ParameterFileTest, BadFilesNameTheLineOfTheFault) {
  const std::string not_a_number = EConvertError("1 0").Message();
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
  EXPECT_THROW(ParseParameterFile("radius\n\"\"\n", "p.csv"), UsageError);
}

}  // namespace
}  // namespace gratings
