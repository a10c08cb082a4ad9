#include "figure/figure_params.h"

#include <gtest/gtest.h>

namespace gratings {
namespace {

TEST(FigureParams, DefaultsAreTheWindowsInitialValues) {
  const TFigureParams p;
  EXPECT_EQ(p, (TFigureParams{1, 0, 255, 0, 255, 4, 32, 100, 255}));
}

}  // namespace
}  // namespace gratings
