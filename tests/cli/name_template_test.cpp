// Output names of a set's figures, and the templates that would write two figures to one file.
#include "cli/name_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gratings {
namespace {

std::size_t Key(const char* name) { return *SetKeyIndex(name); }

FigureSet MakeSet(const std::vector<std::pair<const char*, const char*>>& axis_texts) {
  std::array<SweepAxis, kSetKeyCount> axes;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) {
    axes[k] = SweepAxis::Single(k == kPatternKey ? AxisKind::kPattern : AxisKind::kNumber,
                                kSetKeys[k].default_text);
  }
  for (const auto& [key, axis_text] : axis_texts) {
    axes[Key(key)] = SweepAxis::Parse(
        Key(key) == kPatternKey ? AxisKind::kPattern : AxisKind::kNumber, axis_text);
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
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> axis_texts;
    const char* templ;
    bool collides;
    std::uint64_t first, second;
    const char* file;
  } cases[] = {
      {"no field at all", {{"radius", "1,2"}}, "a.bmp", true, 1, 2, "a.bmp"},
      {"a swept key missing", {{"radius", "1,2"}, {"background", "3,4"}}, "r{radius}.bmp", true,
       1, 2, "r1.bmp"},
      {"every swept key", {{"radius", "1,2"}, {"background", "3,4"}}, "{radius}-{background}",
       false, 0, 0, ""},
      {"the same text twice in a list", {{"radius", "7,8,7"}}, "r{radius}", true, 1, 3, "r7"},
      {"different texts of one value", {{"radius", "7,$7, 7"}}, "r{radius}", false, 0, 0, ""},
      {"a listed text meets a range's", {{"radius", "12,10:14:2"}}, "r{radius}", true, 1, 3,
       "r12"},
      {"adjacent fields run together", {{"radius", "1,12"}, {"background", "23,3"}},
       "{radius}{background}", true, 1, 4, "123"},
      {"index first", {{"radius", "1,1"}}, "{index}-{radius}", false, 0, 0, ""},
      {"index last", {{"radius", "1,1"}}, "{radius}/{index}.bmp", false, 0, 0, ""},
      {"index in the middle, still unique", {{"radius", "1,2"}}, "{radius}{index}{radius}",
       false, 0, 0, ""},
      {"one figure", {}, "a.bmp", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FigureSet set = MakeSet(c.axis_texts);
    const auto collision = NameTemplate::Parse(c.templ).FindCollision(set);
    ASSERT_EQ(collision.has_value(), c.collides);
    if (collision) {
      EXPECT_EQ(collision->first, c.first);
      EXPECT_EQ(collision->second, c.second);
      EXPECT_EQ(collision->name, c.file);
    }
  }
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
