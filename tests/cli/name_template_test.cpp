// Output names of a set's figures, and the templates that would write two figures to one file.
#include "cli/name_template.h"

#include <gtest/gtest.h>

#include "cli/parameter_file.h"

#include <optional>
#include <string>
#include <vector>

namespace gratings {
namespace {

// Checks how a template turns the figures of a set into output names, and which sets or templates
// are refused. A test builds a FigureSet from axis texts laid over the parameters' defaults,
// sometimes with the rows of a parameter file, parses a template, and then compares the expanded
// names, the pair FindCollision returns or the text of the UsageError. Passing FindCollision a
// small limit makes it decide from the template and the axes instead of expanding name after name.
// Figure numbers in the results start at 1. Key dereferences the looked-up index unchecked, so it
// must be given a known key.
std::size_t Key(const char* name) { return *ParameterIndex(name); }

FigureSet MakeSet(const std::vector<std::pair<const char*, const char*>>& axis_texts) {
  std::array<SweepAxis, kParameterCount> axes;
  // Each parameter starts as one value, its default, so a key left out of axis_texts does not
  // multiply the number of figures.
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    axes[k] = SweepAxis::Single(kParameters[k].kind,
                                kParameters[k].default_text);
  }
  for (const auto& [key, axis_text] : axis_texts) {
    axes[Key(key)] = SweepAxis::Parse(
        kParameters[Key(key)].kind, axis_text);
  }
  return FigureSet(std::move(axes), std::nullopt);
}

std::vector<std::string> Names(const NameTemplate& t, const FigureSet& set) {
  std::vector<std::string> names;
  SetFigure f;
  // Next fills f and returns false once the figures run out. Expand also takes the count, because
  // the width of {index} depends on it.
  for (auto cursor = set.Walk(); cursor.Next(f);) names.push_back(t.Expand(f, set.Count()));
  return names;
}

TEST(NameTemplateTest, FieldsTakeTheFiguresTexts) {
  // Two patterns times three radii give six figures, with the pattern changing slowest. The
  // range's bounds are hexadecimal, but its values are written in decimal: 16, 32, 48.
  const FigureSet set = MakeSet({{"pattern", "plaid,vertical"}, {"radius", "$10:$30:$10"}});
  // In {{{inset-low}}} the outer pairs are escaped braces around a field, so the default 0 comes
  // out as {0}.
  const NameTemplate t = NameTemplate::Parse("out/{pattern}-r{radius}/{index}_{{{inset-low}}}.bmp");
  EXPECT_EQ(Names(t, set),
            (std::vector<std::string>{
                "out/plaid-r16/1_{0}.bmp", "out/plaid-r32/2_{0}.bmp", "out/plaid-r48/3_{0}.bmp",
                "out/vertical-r16/4_{0}.bmp", "out/vertical-r32/5_{0}.bmp",
                "out/vertical-r48/6_{0}.bmp"}));
  EXPECT_FALSE(t.FindCollision(set));
}

TEST(NameTemplateTest, TheIndexIsPaddedToTheWidthOfTheCount) {
  EXPECT_EQ(IndexWidth(1), 1);
  EXPECT_EQ(IndexWidth(9), 1);
  EXPECT_EQ(IndexWidth(10), 2);
  EXPECT_EQ(IndexWidth(100), 3);
  // The largest 64-bit unsigned value has 20 digits, so the width must be found without
  // overflowing on the way.
  EXPECT_EQ(IndexWidth(18446744073709551615u), 20);
  const FigureSet set = MakeSet({{"radius", "1:100:1"}});
  const std::vector<std::string> names = Names(NameTemplate::Parse("f{index}"), set);
  // The vector counts from 0 and {index} from 1: names[0] is figure 1, padded to three digits
  // because the set has 100 figures.
  EXPECT_EQ(names[0], "f001");
  EXPECT_EQ(names[9], "f010");
  EXPECT_EQ(names[99], "f100");
}

TEST(NameTemplateTest, CollisionsAreFoundBeforeDrawing) {
  // What deciding from the template and the axes alone says (a set above the check limit):
  // the same as checking each name, or that it cannot tell.
  enum Decided { kSame, kTooMany };
  // One row per template and set. In "adjacent fields run together" the radii 1,12 and backgrounds
  // 23,3 give 123, 13, 1223 and 123, so figures 1 and 4 meet. In "a listed text meets a range's"
  // the axis 12,10:14:2 yields 12, 10, 12, 14, so figures 1 and 3 meet.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> axis_texts;
    const char* templ;
    bool collides;
    // Numbers of the two figures that share a name, counted from 1; both are 0 in rows without a
    // collision, where they are not read.
    std::uint64_t first, second;
    const char* file;
    // Outcome expected with a limit of 0: kSame for the same yes or no as the full check, kTooMany
    // for a UsageError. Number texts may hold an x or hexadecimal letters, so such a separator
    // does not show where the number ends.
    Decided decided;
  } cases[] = {
      {"no field at all", {{"radius", "1,2"}}, "a.bmp", true, 1, 2, "a.bmp", kSame},
      {"a swept key missing", {{"radius", "1,2"}, {"background", "3,4"}}, "r{radius}.bmp", true,
       1, 2, "r1.bmp", kSame},
      {"every swept key", {{"radius", "1,2"}, {"background", "3,4"}}, "{radius}-{background}",
       false, 0, 0, "", kSame},
      {"the same text twice in a list", {{"radius", "7,8,7"}}, "r{radius}", true, 1, 3, "r7",
       kSame},
      {"different texts of one value", {{"radius", "7,$7, 7"}}, "r{radius}", false, 0, 0, "",
       kSame},
      {"a listed text meets a range's", {{"radius", "12,10:14:2"}}, "r{radius}", true, 1, 3,
       "r12", kSame},
      {"adjacent fields run together", {{"radius", "1,12"}, {"background", "23,3"}},
       "{radius}{background}", true, 1, 4, "123", kTooMany},
      {"a separator a number may hold", {{"radius", "1,2"}, {"background", "3,4"}},
       "{radius}x{background}", false, 0, 0, "", kTooMany},
      {"a pattern word ends by itself", {{"pattern", "plaid,vertical"}, {"radius", "1,2"}},
       "{pattern}{radius}", false, 0, 0, "", kSame},
      {"so does the index", {{"radius", "1,1"}, {"background", "1,2"}},
       "{radius}_{index}{background}", false, 0, 0, "", kSame},
      {"a number then a hexadecimal letter", {{"radius", "1,2"}, {"background", "3,4"}},
       "{radius}b{background}", false, 0, 0, "", kTooMany},
      {"a pattern word then a digit", {{"pattern", "plaid,vertical"}, {"radius", "1,2,1"}},
       "{pattern}1{radius}", true, 1, 3, "plaid11", kSame},
      {"index first", {{"radius", "1,1"}}, "{index}-{radius}", false, 0, 0, "", kSame},
      {"index last", {{"radius", "1,1"}}, "{radius}/{index}.bmp", false, 0, 0, "", kSame},
      {"index in the middle, still unique", {{"radius", "1,2"}}, "{radius}{index}{radius}",
       false, 0, 0, "", kTooMany},
      {"index in the middle, parted", {{"radius", "1,1"}}, "{radius}_{index}_{radius}", false,
       0, 0, "", kSame},
      {"one figure", {}, "a.bmp", false, 0, 0, "", kSame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FigureSet set = MakeSet(c.axis_texts);
    const NameTemplate names = NameTemplate::Parse(c.templ);
    const auto collision = names.FindCollision(set);
    // An ASSERT here ends the whole test, so the rows after a failing one are not run.
    ASSERT_EQ(collision.has_value(), c.collides);
    if (collision) {
      EXPECT_EQ(collision->first, c.first);
      EXPECT_EQ(collision->second, c.second);
      EXPECT_EQ(collision->name, c.file);
    }
    // A limit of 0 makes every set one that is too large to check name by name.
    if (c.decided == kTooMany) {
      // The error is expected even where the full check finds no collision: it means undecided,
      // not that two names meet.
      EXPECT_THROW(names.FindCollision(set, 0), UsageError);
      continue;
    }
    const auto decided = names.FindCollision(set, 0);
    ASSERT_EQ(decided.has_value(), c.collides);
    if (decided) {
      // A true collision: both figures get the name given.
      EXPECT_LT(decided->first, decided->second);
      // The pair is checked by expanding both figures rather than against c.first and c.second, so
      // the decision may report a different pair than the full check as long as it truly collides.
      EXPECT_EQ(names.Expand(set.At(decided->first), set.Count()), decided->name);
      EXPECT_EQ(names.Expand(set.At(decided->second), set.Count()), decided->name);
    }
  }
}

// Rows of a parameter file that repeat the texts of the columns in the name make two names
// meet; rows that differ there do not, however many figures the axes add.
TEST(NameTemplateTest, ParameterFileRowsAreDecidedRowByRow) {
  // Each row of the file is combined with the 100 backgrounds, so three rows make 300 figures,
  // numbered row by row.
  auto set_with = [](const char* csv) {
    std::array<SweepAxis, kParameterCount> axes;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
      axes[k] = SweepAxis::Single(kParameters[k].kind,
                                  kParameters[k].default_text);
    }
    axes[Key("background")] = SweepAxis::Parse(ParameterKind::kNumber, "1:100:1");
    return FigureSet(std::move(axes), ParseParameterFile(csv, "p.csv"));
  };
  const NameTemplate names = NameTemplate::Parse("r{radius}/b{background}.bmp");
  // The inset-low cell 5 occurs twice, but that column is not in the template; the radii 1, 2 and
  // 3 keep the names apart.
  EXPECT_FALSE(names.FindCollision(set_with("radius,inset-low\n1,5\n2,5\n3,6\n"), 0));
  const FigureSet repeated = set_with("radius,inset-low\n1,5\n2,5\n1,6\n");
  const auto collision = names.FindCollision(repeated, 0);
  ASSERT_TRUE(collision);
  EXPECT_EQ(collision->first, 1u);
  // Rows 1 and 3 both have radius 1. Two rows of 100 figures come before row 3, so its first
  // figure is 2 * 100 + 1 = 201.
  EXPECT_EQ(collision->second, 201u);
  EXPECT_EQ(collision->name, "r1/b1.bmp");
  EXPECT_EQ(names.FindCollision(repeated)->second, 201u);  // the same, name by name
}

TEST(NameTemplateTest, IndexAtAFixedDistanceFromAnEndNeedsNoWalk) {
  // The index has one width throughout a set, so after literal text alone it sits at the same
  // offset in each name, and two names differ there.
  EXPECT_TRUE(NameTemplate::Parse("out/{index}-{radius}.bmp").IndexSeparatesNames());
  EXPECT_TRUE(NameTemplate::Parse("{radius}/{index}.bmp").IndexSeparatesNames());
  // With fields of varying length on both sides the index can shift: 1, 12, 13 and 11, 21, 3 both
  // run together as 11213.
  EXPECT_FALSE(NameTemplate::Parse("{radius}{index}{background}").IndexSeparatesNames());
  EXPECT_FALSE(NameTemplate::Parse("{radius}.bmp").IndexSeparatesNames());
}

// The one bound on names: 4095 bytes in all (a path of 4096 cannot be opened again), 255
// between two slashes.
TEST(NameTemplateTest, ANameTooLongForAFileIsAUsageError) {
  // Exactly the longest part allowed; the rows that must fail add one x to reach 256 bytes.
  const std::string part(255, 'p');
  std::string folders;  // 4080 bytes, each folder's name 254 bytes
  // Each round adds 254 letters and a slash, 16 * 255 = 4080 bytes, so 15 more bytes reach the
  // limit of 4095 and 16 pass it.
  for (int i = 0; i < 16; ++i) folders += std::string(254, 'd') + "/";
  const std::string limits = "; a path may be at most 4095 bytes long, with at most 255 bytes "
                             "between two slashes";
  const struct {
    const char* name;
    std::string path;
    std::string message;  // empty: accepted
  } cases[] = {
      {"4095 bytes", folders + std::string(15, 'f'), ""},
      {"4096 bytes", folders + std::string(16, 'f'), "the -o name is 4096 bytes long" + limits},
      {"4097 bytes in one part", std::string(4097, 'a'), "the -o name is 4097 bytes long" + limits},
      {"a part of 255 bytes", "a/" + part + "/b", ""},
      {"a part of 256 bytes first", part + "x/b", "the -o name has 256 bytes between two slashes" + limits},
      {"a part of 256 bytes inside", "a/" + part + "x/b", "the -o name has 256 bytes between two slashes" + limits},
      {"a part of 256 bytes last", "a/b/" + part + "x", "the -o name has 256 bytes between two slashes" + limits},
      {"slashes only", std::string(4095, '/'), ""},
      {"standard output", "-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The second argument is the wording that opens the error message. A path that breaks both
      // bounds, such as 4097 letters without a slash, is reported for its total length.
      CheckNameLength(c.path, "the -o name");
      // Reached only when nothing was thrown, so a row that expects a message fails here.
      EXPECT_EQ(c.message, "");
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A template is refused when even its shortest name (a byte a field) is too long; otherwise
// the set's names are measured before anything is drawn, and the first figure found with the
// longest name is named.
TEST(NameTemplateTest, NamesThatGrowPastTheBoundAreFoundBeforeDrawing) {
  const std::string limits = "; a path may be at most 4095 bytes long, with at most 255 bytes "
                             "between two slashes";
  auto set_with = [](std::vector<std::pair<const char*, const char*>> axis_texts,
                     const char* csv) {
    std::array<SweepAxis, kParameterCount> axes;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
      axes[k] = SweepAxis::Single(kParameters[k].kind, kParameters[k].default_text);
    }
    for (const auto& [key, text] : axis_texts) {
      axes[Key(key)] = SweepAxis::Parse(kParameters[Key(key)].kind, text);
    }
    std::optional<ParameterFile> file;
    // A null csv leaves the set without a parameter file, so only the axes make figures.
    if (csv != nullptr) file = ParseParameterFile(csv, "p.csv");
    return FigureSet(std::move(axes), std::move(file));
  };
  // With .bmp added the name has 252 + 4 = 256 bytes, one too many. The leading spaces are part of
  // the text and count towards the length.
  const std::string wide_cell = std::string(251, ' ') + "7";  // a number text of 252 bytes
  // The wide cell is in row 2. With two backgrounds per row, its figures are 3 and 4, and the
  // message names figure 3.
  const std::string csv = "radius\n1\n" + wide_cell + "\n22\n";
  std::string folders;  // 4080 bytes, each folder's name 254 bytes
  for (int i = 0; i < 16; ++i) folders += std::string(254, 'd') + "/";
  // Sized to land on the bounds: 4080 + 11 leaves room for four more bytes, so 1000 fits and 10000
  // does not; 253 plus 100 or -10 makes 256.
  const std::string a11(11, 'a'), a12(12, 'a'), a253(253, 'a'), w200(200, ' ');
  // The longest cells of the two columns are in different rows: no name has both.
  const std::string two_columns = "radius,background\n" + w200 + "1,1\n1," + w200 + "1\n";
  const std::string w60(60, ' ');
  // Row 2 has both long cells, 201 + 61 = 262 bytes, and is refused. The names from two_columns
  // are 202 bytes each, so adding up the longest cell of each column would wrongly refuse that
  // set.
  const std::string one_row = "radius,background\n1,1\n" + w200 + "1," + w60 + "1\n1,1\n";
  const struct {
    const char* name;
    std::string templ;
    std::vector<std::pair<const char*, const char*>> axis_texts;
    const char* csv;
    std::string message;  // empty: accepted
  } cases[] = {
      {"the template's literal text", std::string(4096, 'a') + "{index}", {}, nullptr,
       "the shortest name the -o name gives is 4097 bytes long" + limits},
      {"fields count one byte each", std::string(254, 'a') + "{radius}{index}", {}, nullptr,
       "the shortest name the -o name gives has 256 bytes between two slashes" + limits},
      {"a list's longest text just fits", folders + a11 + "{radius}", {{"radius", "1,1000"}},
       nullptr, ""},
      {"a list's longest text", folders + a11 + "{radius}", {{"radius", "1,10000,2"}}, nullptr,
       "the name of figure 2 (" + folders + a11 + "10000) is 4096 bytes long" + limits},
      {"a range's last value", a253 + "{radius}/x", {{"radius", "1:100:1"}}, nullptr,
       "the name of figure 100 (" + a253 + "100/x) has 256 bytes between two slashes" + limits},
      {"a range's first value", "x/" + a253 + "{radius}", {{"radius", "-10:5:1"}}, nullptr,
       "the name of figure 1 (x/" + a253 + "-10) has 256 bytes between two slashes" + limits},
      {"the index's width", folders + a12 + "{index}", {{"radius", "1:1000:1"}}, nullptr,
       "the name of figure 1000 (" + folders + a12 + "1000) is 4096 bytes long" + limits},
      {"the index's width just fits", folders + a11 + "{index}", {{"radius", "1:1000:1"}},
       nullptr, ""},
      {"a row's cell", "{radius}.bmp", {{"background", "1,2"}}, csv.c_str(),
       "the name of figure 3 (" + wide_cell + ".bmp) has 256 bytes between two slashes" +
           limits},
      {"the longest cells of two rows", "{radius}{background}", {}, two_columns.c_str(), ""},
      {"the longest cells of one row", "{radius}{background}", {}, one_row.c_str(),
       "the name of figure 2 (" + w200 + "1" + w60 + "1) has 262 bytes between two slashes" +
           limits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const FigureSet set = set_with(c.axis_texts, c.csv);
      // The first two rows are refused for their shortest name: 4096 letters and a one-byte index
      // make 4097, and 254 letters with two fields make 256.
      const NameTemplate names = NameTemplate::Parse(c.templ);
      // The returned pair is ignored, as only the length matters here. In "a row's cell" figures 1
      // and 2 are both 1.bmp, yet the length is what gets reported.
      names.FindCollision(set);
      EXPECT_EQ(c.message, "");
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// An axis too long to check for a repeated text says how to name the set, which the template
// does not do already.
TEST(NameTemplateTest, AnAxisTooLongToCheckAsksForTheIndex) {
  const FigureSet set = MakeSet({{"radius", "1:10:1"}, {"background", "1,2"}});
  try {
    // The set has 20 figures, above the limit of 4, so the axes must decide; the last argument
    // allows an axis at most 5 values, and radius has 10.
    NameTemplate::Parse("r{radius}_b{background}.bmp").FindCollision(set, 4, 5);
    ADD_FAILURE() << "no error";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()), "--radius has 10 values, too many to check for a repeated "
                                     "one (at most 5); put {index} at the start or the end of "
                                     "the -o name");
  }
  // The bound is inclusive: 10 values pass a limit of 10.
  EXPECT_FALSE(NameTemplate::Parse("r{radius}_b{background}.bmp").FindCollision(set, 4, 10));
  // An index at the start already keeps the names apart, so the length of the axis no longer
  // matters.
  EXPECT_FALSE(NameTemplate::Parse("{index}-r{radius}.bmp").FindCollision(set, 4, 5));
}

TEST(NameTemplateTest, MalformedTemplatesAreUsageErrors) {
  // Field names are case-sensitive, so {Radius} is as unknown as {size}.
  const struct {
    const char* templ;
    const char* message;
  } cases[] = {
      {"r{size}.bmp", "the output name has an unknown field {size} (index or a key such as radius)"},
      {"r{Radius}.bmp", "the output name has an unknown field {Radius} (index or a key such as radius)"},
      {"r{radius.bmp", "the output name has a '{' without its '}' (write {{ for a brace)"},
      {"r}.bmp", "the output name has a '}' without its '{' (write }} for a brace)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    try {
      NameTemplate::Parse(c.templ);
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace gratings
