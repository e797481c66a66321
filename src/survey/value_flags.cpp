/*
 * Turns the model's stored grids and solution vectors into one reason per value. VelocityFlag,
 * ThicknessFlag and StationThicknessFlag gather the evidence for a cell, a node or a station, and
 * CellFlag and NodeFlag apply the rules, where the first match wins. Evidence the model does not
 * hold stays an empty optional, so an unknown count is never mistaken for a count of 0. CountFlags
 * runs the two grid functions over the nodes and tallies the results by code.
 */
#include "survey/value_flags.h"

#include <algorithm>
#include <cmath>

#include "survey/settings.h"
#include "survey/vocabulary.h"

namespace stratovel {
namespace {

// Returns no value for an index outside the grid or a number that is not finite, so callers may
// pass indices without checking them. A stored -1 comes back as it is; Present is the variant that
// filters it.
std::optional<double> Stored(const Grid3& grid, int layer, int ix, int iy) {
  if (layer < 0 || layer >= grid.Layers() || ix < 0 || ix >= grid.NX() || iy < 0 || iy >= grid.NY())
    return std::nullopt;
  const double value = grid.At(layer, ix, iy);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> Present(const Grid3& grid, int layer, int ix, int iy) {
  const std::optional<double> value = Stored(grid, layer, ix, iy);
  if (!value || *value == -1.0) return std::nullopt;
  return value;
}

// A prior or ratio of 0 means unknown and switches the test off. The limit itself still passes as
// data: with ratio 0.5 and prior 4, a deviation of 2.1 is above the share and 2.0 is not.
bool AbovePriorShare(double deviation, double priorDeviation, double ratio) {
  return priorDeviation > 0 && ratio > 0 && deviation > ratio * priorDeviation;
}

}  // namespace

// The code is the enumerator's position, and CountFlags uses it as an array index. Reordering the
// enumerators would change the exported numbers.
int FlagCode(ValueFlag flag) {
  return static_cast<int>(flag);
}

const char* FlagName(ValueFlag flag) {
  switch (flag) {
    case ValueFlag::Data:
      return "data";
    case ValueFlag::PriorOnly:
      return "prior only";
    case ValueFlag::OutsideBounds:
      return "outside the velocity bounds";
    case ValueFlag::NotFasterThanAbove:
      return "not faster than the layer above";
    case ValueFlag::NoCoverage:
      return "no coverage";
  }
  return "";
}

// The layer argument is the quantity's index from 0. For index 1 a velocity inversion reads "layer
// 2 is not faster than layer 1"; for index 0 a missing delay reads the same, since a thickness is
// compared with the layer below it.
std::string FlagReason(ValueFlag flag, bool velocity, int layer) {
  const std::string here = LayerName(layer + 1);  // layer counted from 1
  const std::string below = LayerName(layer + 2);
  switch (flag) {
    case ValueFlag::Data:
      return "determined by the data";
    case ValueFlag::PriorOnly:
      return velocity ? "prior only: its deviation is nearly the a-priori one"
                      : "prior only: fixed only in a sum with another layer's, or its deviation "
                        "is nearly the a-priori one";
    case ValueFlag::OutsideBounds:
      return "outside the velocity bounds: rays cross the cell, but the a-priori velocity "
             "stands in";
    case ValueFlag::NotFasterThanAbove: {
      std::string text = velocity ? "velocity inversion: " : "no delay: ";
      text.append(velocity ? here : below);
      text.append(" is not faster than ");
      text.append(velocity ? LayerName(layer) : here);
      text.append(" here");
      return text;
    }
    case ValueFlag::NoCoverage: {
      if (!velocity) return "no arrival puts a delay term on it";
      std::string text = "no ray crosses the cell in ";
      text.append(here);
      return text;
    }
  }
  return "";
}

ValueFlag CellFlag(const CellEvidence& cell, const ValuePriors& priors) {
  if (cell.Rays && *cell.Rays <= 0) return ValueFlag::NoCoverage;
  // Compared exactly, so the deviation must arrive just as stored. This comes before the inversion
  // test because such a cell holds the a-priori velocity, and comparing that with the layer above
  // would say nothing about the solved one.
  if (cell.SlownessStd == Settings::RejectedVelocityStd) return ValueFlag::OutsideBounds;
  // Equal velocities count as an inversion too: 3 under 3 is flagged.
  if (cell.VelocityAbove != -1.0 && cell.Velocity <= cell.VelocityAbove)
    return ValueFlag::NotFasterThanAbove;
  if (AbovePriorShare(cell.SlownessStd, priors.SlownessStd, priors.PriorOnlyRatio))
    return ValueFlag::PriorOnly;
  return ValueFlag::Data;
}

ValueFlag NodeFlag(const NodeEvidence& node, const ValuePriors& priors) {
  // An unknown count leaves this false, so missing evidence does not flag the node.
  const bool noNonZero = node.DelayEquations && *node.DelayEquations <= 0;
  // Without the count of terms every node without a non-zero one is taken
  // as uncovered.
  if (node.DelayTerms ? *node.DelayTerms <= 0 : noNonZero) return ValueFlag::NoCoverage;
  // Reached with this true only when the count of terms is known and positive: 5 terms with 0
  // non-zero ones end here, 0 terms have already returned NoCoverage.
  if (noNonZero) return ValueFlag::NotFasterThanAbove;
  if (node.SeparatedCount && *node.SeparatedCount <= 0) return ValueFlag::PriorOnly;
  if (AbovePriorShare(node.ThicknessStd, priors.ThicknessStd, priors.PriorOnlyRatio))
    return ValueFlag::PriorOnly;
  return ValueFlag::Data;
}

std::optional<ValueFlag> VelocityFlag(const Model& model, int layer, int ix, int iy) {
  const std::optional<double> velocity = Present(model.Velocity, layer, ix, iy);
  if (!velocity) return std::nullopt;
  if (layer < 1) return ValueFlag::Data;
  CellEvidence cell;
  cell.Velocity = *velocity;
  cell.VelocityAbove = Present(model.Velocity, layer - 1, ix, iy).value_or(-1.0);
  cell.SlownessStd = Stored(model.VelocityStd, layer, ix, iy).value_or(0.0);
  // Ray counts start at the second layer, so v1 reads index 0 of this grid.
  cell.Rays = Stored(model.RaysPerCell, layer - 1, ix, iy);
  return CellFlag(cell, model.Priors);
}

std::optional<ValueFlag> ThicknessFlag(const Model& model, int boundary, int ix, int iy) {
  if (!Present(model.Depth, boundary, ix, iy)) return std::nullopt;
  NodeEvidence node;
  node.ThicknessStd = Stored(model.DepthStd, boundary, ix, iy).value_or(0.0);
  node.DelayTerms = Stored(model.DelayTermsPerNode, boundary, ix, iy);
  node.DelayEquations = Stored(model.DelayEquationsPerNode, boundary, ix, iy);
  node.SeparatedCount = Stored(model.SeparatedPerNode, boundary, ix, iy);
  return NodeFlag(node, model.Priors);
}

std::optional<ValueFlag> StationThicknessFlag(const Model& model, int unknown) {
  if (unknown < 0) return std::nullopt;
  const auto p = static_cast<std::size_t>(unknown);
  if (p >= model.Solution.size() || p >= model.SolutionStd.size() ||
      !std::isfinite(model.Solution[p]) || model.Solution[p] < 0)
    return std::nullopt;
  // A count vector shorter than the solution gives an unknown count, which skips the rule that
  // needs it.
  auto count = [p](const std::vector<int>& counts) -> std::optional<double> {
    if (p >= counts.size()) return std::nullopt;
    return static_cast<double>(counts[p]);
  };
  NodeEvidence node;
  node.ThicknessStd = model.SolutionStd[p];
  node.DelayTerms = count(model.TermsPerUnknown);
  node.DelayEquations = count(model.EquationsPerUnknown);
  node.SeparatedCount = count(model.ThicknessSeparated);
  return NodeFlag(node, model.Priors);
}

std::vector<FlagCounts> CountFlags(const Model& model) {
  std::vector<FlagCounts> counts;
  const int nx = std::min(model.GridNX, model.Velocity.NX());
  const int ny = std::min(model.GridNY, model.Velocity.NY());
  auto count = [&](const char* prefix, int layer, auto flagAt) {
    FlagCounts quantity;
    quantity.Name = prefix;
    quantity.Name.append(std::to_string(layer));
    // Cells without a flag are left out, so the counts of one quantity may add up to less than nx
    // times ny.
    for (int ix = 0; ix < nx; ++ix)
      for (int iy = 0; iy < ny; ++iy)
        if (const std::optional<ValueFlag> flag = flagAt(model, layer, ix, iy))
          ++quantity.Count[static_cast<std::size_t>(FlagCode(*flag))];
    counts.push_back(quantity);
  };
  // With LayerCount 3 this gives v1, v2, d0 and d1; the last layer has no thickness.
  for (int k = 1; k < model.LayerCount; ++k) count("v", k, VelocityFlag);
  for (int k = 0; k + 1 < model.LayerCount; ++k) count("d", k, ThicknessFlag);
  return counts;
}

}  // namespace stratovel
