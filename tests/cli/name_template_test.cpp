// Output names of a set's figures, and the templates that would write two figures to one file.
#include "cli/name_template.h"

#include <gtest/gtest.h>

#include "cli/parameter_file.h"

#include <string>
#include <vector>

namespace gratings {
namespace {

std::size_t Key(const char* name) { return *ParameterIndex(name); }

FigureSet MakeSet(const std::vector<std::pair<const char*, const char*>>& axis_texts) {
  std::array<SweepAxis, kParameterCount> axes;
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
  for (auto cursor = set.Walk(); cursor.Next(f);) names.push_back(t.Expand(f, set.Count()));
  return names;
}

TEST(NameTemplateTest, FieldsTakeTheFiguresTexts) {
  const FigureSet set = MakeSet({{"pattern", "plaid,vertical"}, {"radius", "$10:$30:$10"}});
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
  EXPECT_EQ(IndexWidth(18446744073709551615u), 20);
  const FigureSet set = MakeSet({{"radius", "1:100:1"}});
  const std::vector<std::string> names = Names(NameTemplate::Parse("f{index}"), set);
  EXPECT_EQ(names[0], "f001");
  EXPECT_EQ(names[9], "f010");
  EXPECT_EQ(names[99], "f100");
}

TEST(NameTemplateTest, CollisionsAreFoundBeforeDrawing) {
  // What deciding from the template and the axes alone says (a set above the check limit):
  // the same as checking each name, or that it cannot tell.
  enum Decided { kSame, kTooMany };
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> axis_texts;
    const char* templ;
    bool collides;
    std::uint64_t first, second;
    const char* file;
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
    ASSERT_EQ(collision.has_value(), c.collides);
    if (collision) {
      EXPECT_EQ(collision->first, c.first);
      EXPECT_EQ(collision->second, c.second);
      EXPECT_EQ(collision->name, c.file);
    }
    // A limit of 0 makes every set one that is too large to check name by name.
    if (c.decided == kTooMany) {
      EXPECT_THROW(names.FindCollision(set, 0), UsageError);
      continue;
    }
    const auto decided = names.FindCollision(set, 0);
    ASSERT_EQ(decided.has_value(), c.collides);
    if (decided) {
      // A true collision: both figures get the name given.
      EXPECT_LT(decided->first, decided->second);
      EXPECT_EQ(names.Expand(set.At(decided->first), set.Count()), decided->name);
      EXPECT_EQ(names.Expand(set.At(decided->second), set.Count()), decided->name);
    }
  }
}

// Rows of a parameter file that repeat the texts of the columns in the name make two names
// meet; rows that differ there do not, however many figures the axes add.
TEST(NameTemplateTest, ParameterFileRowsAreDecidedRowByRow) {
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
  EXPECT_FALSE(names.FindCollision(set_with("radius,inset-low\n1,5\n2,5\n3,6\n"), 0));
  const FigureSet repeated = set_with("radius,inset-low\n1,5\n2,5\n1,6\n");
  const auto collision = names.FindCollision(repeated, 0);
  ASSERT_TRUE(collision);
  EXPECT_EQ(collision->first, 1u);
  EXPECT_EQ(collision->second, 201u);
  EXPECT_EQ(collision->name, "r1/b1.bmp");
  EXPECT_EQ(names.FindCollision(repeated)->second, 201u);  // the same, name by name
}

TEST(NameTemplateTest, IndexAtAFixedDistanceFromAnEndNeedsNoWalk) {
  EXPECT_TRUE(NameTemplate::Parse("out/{index}-{radius}.bmp").IndexSeparatesNames());
  EXPECT_TRUE(NameTemplate::Parse("{radius}/{index}.bmp").IndexSeparatesNames());
  EXPECT_FALSE(NameTemplate::Parse("{radius}{index}{background}").IndexSeparatesNames());
  EXPECT_FALSE(NameTemplate::Parse("{radius}.bmp").IndexSeparatesNames());
}

TEST(NameTemplateTest, MalformedTemplatesAreUsageErrors) {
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
