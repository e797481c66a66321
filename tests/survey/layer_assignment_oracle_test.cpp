// The best-fit rule against a brute-force oracle: on tiny shot sides every
// choice of breakpoints is enumerated and each segment fitted by plain
// two-pass least squares; the assignment must take a choice of the smallest
// misfit among those that keep the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/format_real.h"
#include "survey/layer_assignment.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

struct Pick {
  double offset;
  double time;
  std::size_t record;
};

struct OracleLine {
  double slope = 0;
  double misfit = 0;
  bool valid = false;
};

OracleLine FitDirectly(const std::vector<Pick>& picks, std::size_t a, std::size_t b) {
  const double n = static_cast<double>(b - a);
  double meanX = 0, meanT = 0;
  for (std::size_t p = a; p < b; ++p) {
    meanX += picks[p].offset / n;
    meanT += picks[p].time / n;
  }
  double sxx = 0, sxt = 0;
  for (std::size_t p = a; p < b; ++p) {
    sxx += (picks[p].offset - meanX) * (picks[p].offset - meanX);
    sxt += (picks[p].offset - meanX) * (picks[p].time - meanT);
  }
  OracleLine line;
  if (!(picks[a].offset < picks[b - 1].offset)) return line;  // one offset: no slope
  line.slope = sxt / sxx;
  const double intercept = meanT - line.slope * meanX;
  for (std::size_t p = a; p < b; ++p) {
    const double residual = picks[p].time - intercept - line.slope * picks[p].offset;
    line.misfit += residual * residual;
  }
  line.valid = true;
  return line;
}

// The misfit of the picks (sorted by offset) cut into segments
// [bounds[k], bounds[k+1]), or nothing when the cut breaks a rule: fewer
// than minPicks in a segment, a cut between equal offsets, slopes not
// positive and falling outward.
std::optional<double> CutMisfit(const std::vector<Pick>& picks,
                                const std::vector<std::size_t>& bounds, std::size_t minPicks) {
  double misfit = 0;
  double slopeBefore = 0;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const std::size_t a = bounds[k], b = bounds[k + 1];
    if (b - a < minPicks) return std::nullopt;
    if (a > 0 && !(picks[a - 1].offset < picks[a].offset)) return std::nullopt;
    const OracleLine line = FitDirectly(picks, a, b);
    if (!line.valid || (k > 0 && !(line.slope < slopeBefore))) return std::nullopt;
    slopeBefore = line.slope;
    misfit += line.misfit;
  }
  if (!(slopeBefore > 0)) return std::nullopt;
  return misfit;
}

std::optional<double> BestMisfit(const std::vector<Pick>& picks, int layers, std::size_t minPicks) {
  const std::size_t m = picks.size();
  std::optional<double> best;
  auto offer = [&](const std::vector<std::size_t>& bounds) {
    const std::optional<double> misfit = CutMisfit(picks, bounds, minPicks);
    if (misfit && (!best || *misfit < *best)) best = misfit;
  };
  for (std::size_t i = 1; i < m; ++i) {
    if (layers == 2) offer({0, i, m});
    for (std::size_t j = i + 1; layers == 3 && j < m; ++j) offer({0, i, j, m});
  }
  return best;
}

struct OracleCase {
  int layers;
  int minPicks;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << c.layers << " layers, at least " << c.minPicks << " picks per segment";
}

class AgainstOracle : public ::testing::TestWithParam<OracleCase> {};

// One shot at the origin with picks on both sides of it along x (two
// sectors): offsets are whole metres from 1 to 10, so that equal offsets
// are common; times follow up to three straight pieces with slopes drawn in
// falling order in half of the trials and in any order in the others
// (often breaking the rule), plus noise from slight to larger than the
// pieces' differences.
TEST_P(AgainstOracle, TakesABestAdmissibleCutOnEverySide) {
  const OracleCase c = GetParam();
  const auto minPicks = static_cast<std::size_t>(c.minPicks);
  std::mt19937 random(20240611u + static_cast<unsigned>(c.layers * 10 + c.minPicks));
  std::uniform_int_distribution<int> offsetOf(1, 10);
  std::uniform_int_distribution<std::size_t> countOf(
      static_cast<std::size_t>(c.layers) * minPicks - 1, 14);
  std::uniform_real_distribution<double> slopeOf(0.05, 1.0), kinkOf(2.0, 9.0);
  const double noises[] = {0.01, 0.2, 2.0};
  int sidesFitted = 0, sidesChecked = 0;
  for (int trial = 0; trial < 300; ++trial) {
    double slopes[] = {slopeOf(random), slopeOf(random), slopeOf(random)};
    if (trial % 2 == 0) std::sort(std::begin(slopes), std::end(slopes), std::greater<>());
    double kinks[] = {kinkOf(random), kinkOf(random)};
    std::sort(std::begin(kinks), std::end(kinks));
    std::normal_distribution<double> noise(0.0, noises[trial % 3]);
    auto model = [&](double x) {
      const double first = std::min(x, kinks[0]);
      const double second = std::clamp(x, kinks[0], kinks[1]) - kinks[0];
      const double third = std::max(x, kinks[1]) - kinks[1];
      return 5 + slopes[0] * first + slopes[1] * second + slopes[2] * third;
    };
    std::string text = "0 0 0 0\n";
    std::vector<Pick> sides[2];
    std::size_t record = 0;
    for (int side = 0; side < 2; ++side)
      for (std::size_t n = countOf(random); n > 0; --n, ++record) {
        const double offset = offsetOf(random);
        const double time = model(offset) + noise(random);
        text += ShortestReal(side == 0 ? -offset : offset) + " 0 " + ShortestReal(time) + " 1\n";
        sides[side].push_back({offset, time, record});
      }
    const Survey survey = ParseTravelTimeText(text, "/d/oracle.csv");
    LayerAssignmentOptions options;
    options.Layers = c.layers;
    options.Rule = BreakRule::BestFit;
    options.MinPicksPerSegment = c.minPicks;
    options.Sectors = 2;
    LayerAssignmentReport report;
    const std::vector<int> layers = AssignLayers(survey, options, &report);

    int fitted = 0;
    for (std::vector<Pick>& picks : sides) {
      std::stable_sort(picks.begin(), picks.end(),
                       [](const Pick& a, const Pick& b) { return a.offset < b.offset; });
      const std::optional<double> best = BestMisfit(picks, c.layers, minPicks);
      if (!best) continue;
      ++fitted;
      // The cut the assignment made: layers 1..n in offset order.
      std::vector<std::size_t> bounds = {0};
      for (std::size_t p = 1; p < picks.size(); ++p) {
        const int before = layers[picks[p - 1].record], now = layers[picks[p].record];
        ASSERT_TRUE(now == before || now == before + 1) << "trial " << trial;
        if (now != before) bounds.push_back(p);
      }
      bounds.push_back(picks.size());
      ASSERT_EQ(layers[picks[0].record], 1) << "trial " << trial;
      ASSERT_EQ(bounds.size(), static_cast<std::size_t>(c.layers) + 1) << "trial " << trial;
      const std::optional<double> chosen = CutMisfit(picks, bounds, minPicks);
      ASSERT_TRUE(chosen.has_value()) << "trial " << trial << ": the cut breaks a rule";
      EXPECT_NEAR(*chosen, *best, 1e-9 * (1 + *best)) << "trial " << trial;
      ++sidesChecked;
    }
    EXPECT_EQ(report.FittedSectors, fitted) << "trial " << trial;
    sidesFitted += fitted;
  }
  // The draw must have produced both fitted and unfitted sides.
  EXPECT_GT(sidesChecked, 100);
  EXPECT_LT(sidesFitted, 600);
}

INSTANTIATE_TEST_SUITE_P(Table, AgainstOracle,
                         ::testing::Values(OracleCase{2, 2}, OracleCase{2, 3}, OracleCase{3, 2},
                                           OracleCase{3, 3}),
                         [](const auto& info) {
                           return std::to_string(info.param.layers) + "_layers_at_least_" +
                                  std::to_string(info.param.minPicks) + "_picks";
                         });

}  // namespace
}  // namespace stratovel
