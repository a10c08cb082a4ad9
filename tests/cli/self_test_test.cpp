// The self-test: every reference figure has a recorded digest and agrees with it on this build
// (the x87 build, the software one and every cross-built processor run this), and a figure that
// differs in its picture or in its error is named and fails the test.
#include "cli/self_test.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "figure_file/reference_digests.h"
#include "figure_file/reference_figures.h"

namespace gratings {
namespace {

TEST(SelfTest, EveryReferenceFigureHasOneRecordedDigest) {
  std::set<std::string> names;
  for (const ReferenceFigure& figure : ReferenceFigures()) {
    EXPECT_TRUE(names.insert(figure.name).second) << figure.name << " twice";
    EXPECT_EQ(figure.bmp_sha256.size(), 64u) << figure.name;
  }
  for (const ReferenceDigest& digest : kReferenceDigests) {
    EXPECT_EQ(names.count(digest.name), 1u) << digest.name << " is no reference figure";
  }
  // The table holds what it promises: the two figures decided by the sine's last bit at
  // ordinary phases, and drawings that stop with each error.
  EXPECT_EQ(names.count("last-bit-vertical") + names.count("last-bit-plaid"), 2u);
  std::set<std::string> stops;
  for (const ReferenceFigure& figure : ReferenceFigures()) stops.insert(figure.stop);
  EXPECT_EQ(stops, (std::set<std::string>{"", "EInvalidOp", "EZeroDivide"}));
}

TEST(SelfTest, ThisBuildDrawsEveryFigureAsTheReferenceUnit) {
  const SelfTestReport report = SelfTest();
  EXPECT_TRUE(report.agrees) << report.text;
  for (const ReferenceFigure& figure : ReferenceFigures()) {
    EXPECT_NE(report.text.find("  agrees   " + figure.name + "\n"), std::string::npos)
        << figure.name;
  }
  EXPECT_NE(report.text.find("all agree."), std::string::npos) << report.text;
}

TEST(SelfTest, AFigureThatDiffersIsNamed) {
  std::vector<ReferenceFigure> figures = {ReferenceFigures().front(), ReferenceFigures().back()};
  for (const ReferenceFigure& figure : ReferenceFigures()) {
    if (figure.stop == "EZeroDivide") figures.push_back(figure);
  }
  ASSERT_GE(figures.size(), 3u);
  figures[0].bmp_sha256[10] = figures[0].bmp_sha256[10] == '0' ? '1' : '0';
  figures[2].stop = "EInvalidOp";
  const SelfTestReport report = SelfTest(figures);
  EXPECT_FALSE(report.agrees);
  EXPECT_NE(report.text.find("  DIFFERS  " + figures[0].name + ": BMP SHA-256 "),
            std::string::npos) << report.text;
  EXPECT_NE(report.text.find("  agrees   " + figures[1].name + "\n"), std::string::npos)
      << report.text;
  EXPECT_NE(report.text.find("  DIFFERS  " + figures[2].name +
                             ": stopped with EZeroDivide, the reference unit's with EInvalidOp"),
            std::string::npos) << report.text;
  EXPECT_NE(report.text.find("2 differ."), std::string::npos) << report.text;
}

}  // namespace
}  // namespace gratings
