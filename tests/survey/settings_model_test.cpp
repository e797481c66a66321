/*
 * Checks that SinglePrecision gives the value of the nearest float as a double, that default
 * Settings hold the plain double 0.1, and that Grid3::Resize keeps old cells at their indices.
 */
#include <gtest/gtest.h>

#include "survey/model.h"
#include "survey/settings.h"

namespace stratovel {
namespace {

TEST(Settings, SinglePrecisionRoundsLikeASpinBox) {
  // 0.1 as a float is 13421773 / 2^27 = 0.100000001490116119384765625.
  EXPECT_EQ(SinglePrecision(0.1), 0.10000000149011612);
  EXPECT_EQ(SinglePrecision(0.5), 0.5);
  const Settings defaults;
  EXPECT_EQ(defaults.VelocityUncertainty, 0.1);
  EXPECT_EQ(defaults.GridSpacing, 1.0);
}

TEST(Grid3, ResizeKeepsExistingValuesAndZeroesNewOnes) {
  Grid3 grid(2, 3, 4, -1.0);
  for (int k = 0; k < 2; ++k)
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 4; ++iy) grid.At(k, ix, iy) = 100 * k + 10 * ix + iy;
  grid.Resize(3, 2, 5);
  ASSERT_EQ(grid.Layers(), 3);
  ASSERT_EQ(grid.NX(), 2);
  ASSERT_EQ(grid.NY(), 5);
  for (int k = 0; k < 3; ++k)
    for (int ix = 0; ix < 2; ++ix)
      for (int iy = 0; iy < 5; ++iy) {
        // The grid grows in layers and y but shrinks from 3 to 2 in x, so each remaining ix is
        // old; only k and iy can be new.
        const bool existed = k < 2 && iy < 4;
        EXPECT_EQ(grid.At(k, ix, iy), existed ? 100 * k + 10 * ix + iy : 0.0)
            << k << " " << ix << " " << iy;
      }
}

}  // namespace
}  // namespace stratovel
