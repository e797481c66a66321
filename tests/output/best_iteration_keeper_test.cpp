/*
 * Feeds a keeper growing misfit histories, one offer per iteration, and checks which iteration it
 * holds at the end. A separate test offers a model without any misfit and expects neither a kept
 * iteration nor a file.
 */
#include "output/best_iteration_keeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::TempDir;

// A completed iteration as the run hands it over: its number and the misfits
// of the iterations so far.
Model Iteration(const std::vector<double>& misfits) {
  Model model;
  // The number equals the history's length, so the last entry is this iteration's own misfit.
  model.IterationNo = static_cast<int>(misfits.size());
  model.RmsHistory = misfits;
  return model;
}

struct KeeperCase {
  std::string name;
  std::vector<double> misfits;  // of iterations 1, 2, ...
  int kept;
};

class KeeperRule : public ::testing::TestWithParam<KeeperCase> {};

TEST_P(KeeperRule, KeepsTheFirstIterationWithTheLowestMisfit) {
  const KeeperCase& c = GetParam();
  BestIterationKeeper keeper;
  std::vector<double> history;
  for (double misfit : c.misfits) {
    history.push_back(misfit);
    keeper.Offer(Iteration(history));
  }
  ASSERT_TRUE(keeper.HasIteration());
  EXPECT_EQ(keeper.Iteration(), c.kept);
  // Iterations count from 1, the vector from 0: RiseThenFall keeps 3, so the misfit is misfits[2]
  // = 0.39.
  EXPECT_EQ(keeper.Rms(), c.misfits[c.kept - 1]);
}

void PrintTo(const KeeperCase& c, std::ostream* os) {
  *os << c.name;
}

// Cycling ends on a repeat of its worst misfit; 0.460 at iteration 4 must not displace 0.457 at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeeperRule,
    ::testing::Values(KeeperCase{"Single", {0.5}, 1}, KeeperCase{"Falling", {0.9, 0.6, 0.4}, 3},
                      KeeperCase{"Cycling", {0.457, 1.278, 1.528, 0.460, 1.278, 1.528}, 1},
                      KeeperCase{"EqualMisfitsKeepTheEarlier", {0.8, 0.3, 0.3, 0.5}, 2},
                      KeeperCase{"RiseThenFall", {0.4, 0.7, 0.39}, 3}),
    [](const auto& info) { return info.param.name; });

TEST(BestIterationKeeper, NothingOfferedWritesNothing) {
  TempDir dir;
  BestIterationKeeper keeper;
  keeper.Offer(Model{});  // no misfit: not a completed iteration
  EXPECT_FALSE(keeper.HasIteration());
  EXPECT_FALSE(keeper.Write(dir.File("s_best.csv")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("s_best.csv")));
}

}  // namespace
}  // namespace stratovel
