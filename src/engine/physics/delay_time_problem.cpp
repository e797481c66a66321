/*
 * Turns a survey into a sparse linear system of layer thicknesses and cell slownesses, and carries
 * the solution back onto the model's grid. Construction fixes the geometry and the numbering of
 * unknowns. TraceRays must come before BuildSystem, while PrepareModel sizes and resets the model
 * that the other methods fill. Each solution is spread over the grid by UpdateModel, and
 * RecordCoverage tells how well the arrivals constrain the unknowns, appending the history entry
 * that RecordSolvedThicknesses completes. Known depths and time deviations are divided by the grid
 * spacing on the way in, and RecordFit multiplies predictions by it on the way out.
 */
#include "engine/physics/delay_time_problem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "engine/physics/forward_model.h"
#include "engine/physics/station_ties.h"
#include "survey/known_velocity_row.h"
#include "survey/survey_elevations.h"

namespace stratovel {
namespace {

// Gram-Schmidt on a node's delay sums: a sum keeping less than this share of
// its squared norm after the projections lies in the span already.
constexpr double kDependentSquaredNorm = 1e-18;
// A layer's unit vector counts as in the span of the sums when its
// projection keeps all but this share of its squared length.
constexpr double kInSpanTolerance = 1e-9;

// Arrivals with receivers 2, 0, 2 and three receivers give {1, -1, 0}. The -1 stays for a receiver
// without arrivals, yet the users of this table index with its entries directly, so they rely on
// every receiver having a record.
std::vector<int> FirstRecordOfReceivers(const RunGeometry& geometry) {
  std::vector<int> first(static_cast<std::size_t>(geometry.ReceiverCount), -1);
  for (int i = 0; i < geometry.ArrivalCount; ++i) {
    const auto r =
        static_cast<std::size_t>(geometry.TimeData[static_cast<std::size_t>(i)].Receiver);
    if (first[r] < 0) first[r] = i;
  }
  return first;
}

// Per arrival: 0 when its equation says nothing about the unknowns other
// than a slowness of its own (see DelayTimeProblem::RecordSeparation).
std::vector<char> InformativeArrivals(const SparseSystem& system, int thicknesses) {
  const auto arrivals = static_cast<std::size_t>(system.ArrivalCount);
  std::vector<char> active(arrivals, 1);
  // Equations of any kind (known velocities too) that reach each slowness.
  std::vector<int> reach(static_cast<std::size_t>(system.UnknownCount), 0);
  // Counts over all rows of the system, not just the arrivals, so a slowness fixed by a further
  // equation does not look like one arrival's own. Stored zeros are left out because they
  // constrain nothing.
  for (std::size_t e = 0; e < system.Column.size(); ++e)
    if (system.Value[e] != 0.0) ++reach[static_cast<std::size_t>(system.Column[e])];
  auto slownessEntries = [&system, thicknesses](std::size_t i, auto&& visit) {
    for (auto e = static_cast<std::size_t>(system.RowStart[i]);
         e < static_cast<std::size_t>(system.RowStart[i + 1]); ++e)
      if (system.Column[e] >= thicknesses && system.Value[e] != 0.0)
        visit(static_cast<std::size_t>(system.Column[e]));
  };
  // Dropping one arrival can leave a neighbour with a slowness of its own, so passes repeat until
  // none drops. Example: rays cross cells {1,2}, {2,3}, {3} and {3}, so the counts are 1, 2 and 3.
  // The first ray goes because of cell 1, which lowers cell 2 to 1; the second then goes and
  // lowers cell 3 to 2; the last two stay. The loop ends because each further pass needs at least
  // one drop.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < arrivals; ++i) {
      if (!active[i]) continue;
      bool ownSlowness = false;
      slownessEntries(
          i, [&](std::size_t unknown) { ownSlowness = ownSlowness || reach[unknown] == 1; });
      if (!ownSlowness) continue;
      active[i] = 0;
      changed = true;
      // Without this release the cells would still count the dropped ray, and its neighbours would
      // wrongly stay active.
      slownessEntries(i, [&](std::size_t unknown) { --reach[unknown]; });
    }
  }
  return active;
}

// Folds every negative solution into the single mark -1 that PrepareModel also fills Depth with. A
// thickness of exactly 0 is kept as a value.
double ThicknessOrNone(double value) {
  return value < 0 ? -1.0 : value;
}

// The geometry with the sources tied to receivers within the tie distance
// (file units, receivers at the position of their first record) and the
// known depths in grid units.
RunGeometry ProblemGeometry(const Survey& survey, const Settings& settings) {
  RunGeometry geometry = BuildRunGeometry(survey, settings.GridSpacing);
  const double spacing = settings.GridSpacing;
  // Taken by value, so the survey keeps its file units. The default deviation is put in before the
  // divisions because it is scaled like the rest: with spacing 5, a depth of 20 without deviation
  // and a default of 1 become 4 and 0.2.
  for (KnownDepth known : survey.KnownDepths) {
    if (!(known.Deviation > 0.0)) known.Deviation = settings.KnownDepthUncertainty;
    known.X /= spacing;
    known.Y /= spacing;
    known.Depth /= spacing;
    known.Deviation /= spacing;
    geometry.KnownDepths.push_back(known);
  }
  // Used only when there is one deviation per raw time, since the two are matched by index. A
  // deviation that is not positive becomes 0 rather than being skipped, which keeps the list
  // aligned with the arrivals.
  if (settings.UsePickUncertainties && survey.TimeDeviation.size() == survey.RawTime.size())
    for (double deviation : survey.TimeDeviation)
      geometry.TimeDeviation.push_back(deviation > 0.0 ? deviation / spacing : 0.0);
  if (!(settings.StationTieDistance > 0.0)) return geometry;
  std::vector<TCoord> receivers;
  // Pushed in receiver order, so a position in this list is the receiver number that the ties
  // refer to.
  for (int record : FirstRecordOfReceivers(geometry))
    receivers.push_back(survey.ReceiverXY[static_cast<std::size_t>(record)]);
  geometry.SourceTies =
      TieSourcesToReceivers(survey.SourceXY, receivers, settings.StationTieDistance);
  return geometry;
}

}  // namespace

// The layout and the record table are built from geometry_, and members are initialised in the
// order of their declaration, so geometry_ has to be declared ahead of both.
DelayTimeProblem::DelayTimeProblem(const Survey& survey, const Settings& settings)
    : geometry_(ProblemGeometry(survey, settings)),
      layout_(LayoutFor(geometry_)),
      firstRecordOfReceiver_(FirstRecordOfReceivers(geometry_)),
      physical_(settings.LayerEquations == LayerEquationKind::Physical) {}

// A repeated call discards the earlier builder and makes a new one with the given settings and
// known rows.
void DelayTimeProblem::TraceRays(const Settings& settings,
                                 const std::vector<KnownVelocityRow>& knownRows, Host& host) {
  builder_.emplace(geometry_, settings, knownRows, host);
}

void DelayTimeProblem::PrepareModel(const Survey& survey, const Settings& settings,
                                    int knownRowCount, Model& model) const {
  const int layers = geometry_.LayerCount;
  const int nx = geometry_.GridNX, ny = geometry_.GridNY;
  model.LayerCount = layers;
  model.XMin = geometry_.XMin;
  model.YMin = geometry_.YMin;
  model.GridSpacing = settings.GridSpacing;
  model.GridXMin = geometry_.GridXMin;
  model.GridYMin = geometry_.GridYMin;
  model.GridXMax = geometry_.GridXMax;
  model.GridYMax = geometry_.GridYMax;
  model.GridNX = nx;
  model.GridNY = ny;
  model.Velocity.Resize(layers, nx, ny);
  model.VelocityStd.Resize(layers, nx, ny);
  // One plane fewer than the velocities: thickness plane j belongs to the layer above the
  // refractor whose velocity is in plane j + 1.
  model.Depth.Resize(layers - 1, nx, ny);
  model.DepthStd.Resize(layers - 1, nx, ny);
  model.KnownVelocityCount = knownRowCount;
  model.Velocity.Fill(-1.0);
  model.Depth.Fill(-1.0);
  model.KnownCell.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
  model.CurrentRegularization = settings.RegularizationTerm;
  // The external script solves without the a-priori deviations.
  model.Priors = settings.UseOctaveScript
                     ? ValuePriors{}
                     : ValuePriors{settings.VelocityUncertainty, settings.DepthUncertainty,
                                   settings.PriorOnlyDeviationRatio};
  // The histories grow by appending, so a model used for an earlier run has to be emptied here or
  // its entries would mix with the new ones.
  model.IterationNo = 0;
  model.RmsHistory.clear();
  model.CoverageHistory.clear();
  model.MisfitHistory.clear();
  model.SolverHistory.clear();
  model.Solution.assign(static_cast<std::size_t>(Layout().UnknownCount()), 0.0);
  model.SolutionStd.assign(static_cast<std::size_t>(Layout().UnknownCount()), 0.0);

  SetGroundSurface(model, GroundPoints(survey));
  RecordSurveyPicks(survey, model);
  model.SourceTies = layout_.HasTies() ? layout_.SourceTies() : std::vector<int>{};
}

// Reads just the velocities from the model, so building again after UpdateModel gives the
// equations for the updated velocities.
void DelayTimeProblem::BuildSystem(const Model& model, SparseSystem& system) const {
  if (!builder_) throw std::logic_error("DelayTimeProblem::BuildSystem before TraceRays.");
  builder_->Build(model.Velocity, system);
}

// False when the source is tied to a receiver in the same grid cell. Both then stand for one
// unknown at one node, and handling the source as well would count that unknown twice in the
// coverage. A tied source in another cell still needs its own node filled, with the receiver's
// unknown.
bool DelayTimeProblem::SourceHasOwnNode(int source) const {
  const int receiver = layout_.TiedReceiver(source);
  if (receiver < 0) return true;
  const CellIndex own = geometry_.CellOf(geometry_.SourceGrid[static_cast<std::size_t>(source)]);
  const CellIndex tied = geometry_.CellOf(geometry_.ReceiverGrid[static_cast<std::size_t>(
      firstRecordOfReceiver_[static_cast<std::size_t>(receiver)])]);
  return own.IX != tied.IX || own.IY != tied.IY;
}

void DelayTimeProblem::UpdateModel(const Settings& settings, Model& model) const {
  const UnknownLayout& layout = Layout();
  const auto& solution = model.Solution;
  const auto& deviation = model.SolutionStd;
  auto put = [&](int plane, const TCoord& point, int unknown) {
    const CellIndex cell = geometry_.CellOf(point);
    const auto k = static_cast<std::size_t>(unknown);
    model.Depth.At(plane, cell.IX, cell.IY) = ThicknessOrNone(solution[k]);
    model.DepthStd.At(plane, cell.IX, cell.IY) = deviation[k];
  };

  // Sources go first and receivers after them, so where both fall in one cell the receiver's
  // thickness is the one that remains. Among stations of the same kind the highest number wins.
  for (int j = 0; j < layout.Planes(); ++j)
    for (int s = 0; s < layout.Sources(); ++s)
      if (SourceHasOwnNode(s))
        put(j, geometry_.SourceGrid[static_cast<std::size_t>(s)], layout.SourceThickness(j, s));
  for (int j = 0; j < layout.Planes(); ++j)
    for (int r = 0; r < layout.Receivers(); ++r) {
      const auto record =
          static_cast<std::size_t>(firstRecordOfReceiver_[static_cast<std::size_t>(r)]);
      put(j, geometry_.ReceiverGrid[record], layout.ReceiverThickness(j, r));
    }
  for (int j = 0; j < layout.Planes(); ++j) {
    for (int iy = 0; iy < geometry_.GridNY; ++iy) {
      for (int ix = 0; ix < geometry_.GridNX; ++ix) {
        const auto k =
            static_cast<std::size_t>(layout.CellSlowness(j, geometry_.CellNumberOf(ix, iy)));
        const double slowness = solution[k];
        const double velocity = slowness > 0 ? 1.0 / slowness : 0.0;
        // A slowness of 0.5 gives velocity 2, which is kept if it lies within the limits, both
        // included. Zero, negative or out-of-range results fall back to the prior velocity and
        // carry the rejected mark in the deviation. Plane 0 is not touched, as the slowness planes
        // start at velocity plane 1.
        if (slowness > 0 && velocity >= settings.MinVelocity && velocity <= settings.MaxVelocity) {
          model.Velocity.At(j + 1, ix, iy) = velocity;
          model.VelocityStd.At(j + 1, ix, iy) = deviation[k];
        } else {
          model.Velocity.At(j + 1, ix, iy) = settings.VelocityPrior;
          model.VelocityStd.At(j + 1, ix, iy) = Settings::RejectedVelocityStd;
        }
      }
    }
  }
}

// Covers the arrival rows alone, so known values and other added equations do not make an unknown
// look constrained by data. Terms count every stored entry, zeros included, while equations count
// the nonzero ones; a thickness can therefore be reached without being constrained.
void DelayTimeProblem::RecordCoverage(const SparseSystem& system, Model& model) const {
  const UnknownLayout& layout = Layout();
  const auto unknowns = static_cast<std::size_t>(layout.UnknownCount());
  std::vector<int>& reached = model.TermsPerUnknown;
  reached.assign(unknowns, 0);
  model.EquationsPerUnknown.assign(unknowns, 0);
  model.RayLengthPerUnknown.assign(unknowns, 0.0);
  for (int i = 0; i < system.ArrivalCount; ++i) {
    const auto start = static_cast<std::size_t>(system.RowStart[static_cast<std::size_t>(i)]);
    const auto end = static_cast<std::size_t>(system.RowStart[static_cast<std::size_t>(i) + 1]);
    for (std::size_t e = start; e < end; ++e) {
      const auto unknown = static_cast<std::size_t>(system.Column[e]);
      const double value = system.Value[e];
      ++reached[unknown];
      if (value != 0.0) ++model.EquationsPerUnknown[unknown];
      if (static_cast<int>(unknown) >= layout.ThicknessCount())
        model.RayLengthPerUnknown[unknown] += value;
    }
  }
  // The order matters: separation may read the equation counts filled above, the grid version
  // reads those counts and the separation flags, and the summary below needs both.
  RecordSeparation(system, model);
  RecordCoverageOnGrid(model);
  IterationCoverage coverage;
  coverage.Thicknesses = layout.ThicknessCount();
  coverage.Slownesses = layout.UnknownCount() - layout.ThicknessCount();
  for (std::size_t p = 0; p < unknowns; ++p) {
    const bool constrained = model.EquationsPerUnknown[p] > 0;
    if (static_cast<int>(p) < layout.ThicknessCount()) {
      coverage.ThicknessesReached += reached[p] > 0 ? 1 : 0;
      coverage.ThicknessesConstrained += constrained ? 1 : 0;
      if (constrained && model.ThicknessSeparated[p] == 0) ++coverage.ThicknessesUnseparated;
    } else {
      coverage.SlownessesConstrained += constrained ? 1 : 0;
    }
  }
  model.CoverageHistory.push_back(coverage);
}

// Decides for each thickness whether the arrivals fix it by itself or just in a sum with others.
// Outside the physical equations no such test is made: having an equation counts as separated, so
// the summary's unseparated count is then 0.
void DelayTimeProblem::RecordSeparation(const SparseSystem& system, Model& model) const {
  const UnknownLayout& layout = Layout();
  const int thicknesses = layout.ThicknessCount();
  model.ThicknessSeparated.assign(static_cast<std::size_t>(thicknesses), 0);
  if (!physical_) {
    for (int p = 0; p < thicknesses; ++p)
      model.ThicknessSeparated[static_cast<std::size_t>(p)] =
          model.EquationsPerUnknown[static_cast<std::size_t>(p)] > 0 ? 1 : 0;
    return;
  }
  const int planes = layout.Planes(), sources = layout.Sources();
  const int nodes = sources + layout.Receivers();
  // Node n: source n, or receiver n - sources. A source standing on a
  // receiver has the receiver's thicknesses (one pair equation per layer),
  // so the two share their arrivals' sums.
  std::vector<int> group(static_cast<std::size_t>(nodes));
  for (int n = 0; n < nodes; ++n) group[static_cast<std::size_t>(n)] = n;
  // Finds the representative of a node's group, halving the path on the way so that later lookups
  // are short. Nodes must be compared through it, because group[n] may point to an intermediate
  // member.
  auto root = [&group](int n) {
    auto at = [&group](int k) -> int& { return group[static_cast<std::size_t>(k)]; };
    while (at(n) != n) {
      at(n) = at(at(n));
      n = at(n);
    }
    return n;
  };
  for (const TOdpRecord& pair : geometry_.SourceReceiverPairs)
    group[static_cast<std::size_t>(root(pair.Source))] = root(sources + pair.Receiver);

  // An arrival whose ray crosses a cell that no other remaining equation
  // reaches tells nothing about its thicknesses: that cell's slowness can
  // take up any change of them. Dropping such arrivals until none is left
  // keeps exactly the equations that can separate thicknesses.
  const std::vector<char> informative = InformativeArrivals(system, thicknesses);

  // The delay coefficients of every refractor at every group, planes
  // 0..refractor-1 (the same for all arrivals of that refractor at one node).
  const auto sumSize = static_cast<std::size_t>(planes) * static_cast<std::size_t>(planes);
  // Each group owns a planes × planes block, with row k for the refractor whose deepest delay term
  // is in plane k. With 3 planes, row 1 of group 2 starts at 2·9 + 1·3 = 21.
  std::vector<double> sums(static_cast<std::size_t>(nodes) * sumSize, 0.0);
  std::vector<char> seen(static_cast<std::size_t>(nodes) * static_cast<std::size_t>(planes), 0);
  // An arrival's delay entries fall on at most two nodes (one when its
  // source is tied to its receiver); a node is the owner of the unknown:
  // source n, or receiver n - sources.
  struct End {
    int Node = -1, Used = 0;
    bool NonZero = false;
    std::vector<double> Row;
  };
  std::array<End, 2> ends;
  for (End& end : ends) end.Row.resize(static_cast<std::size_t>(planes));
  for (int i = 0; i < system.ArrivalCount; ++i) {
    if (!informative[static_cast<std::size_t>(i)]) continue;
    // The two ends are reused to spare allocations, so coefficients of the previous arrival must
    // be wiped or they would leak into this one's rows.
    for (End& end : ends) {
      end.Node = -1;
      end.Used = 0;
      end.NonZero = false;
      std::fill(end.Row.begin(), end.Row.end(), 0.0);
    }
    for (std::int64_t e = system.RowStart[static_cast<std::size_t>(i)];
         e < system.RowStart[static_cast<std::size_t>(i) + 1]; ++e) {
      const int unknown = system.Column[static_cast<std::size_t>(e)];
      // Relies on each arrival row storing its thickness entries ahead of its slownesses.
      if (unknown >= thicknesses) break;
      const UnknownPlace place = layout.PlaceOf(unknown);
      const int node =
          place.Kind == UnknownKind::SourceThickness ? place.Index : sources + place.Index;
      End& end = ends[0].Node < 0 || ends[0].Node == node ? ends[0] : ends[1];
      end.Node = node;
      // Stored zeros count here too, so a vanishing coefficient in the deepest plane does not
      // shift the row to a shallower refractor.
      end.Used = std::max(end.Used, place.Plane + 1);
      const double value = system.Value[static_cast<std::size_t>(e)];
      end.Row[static_cast<std::size_t>(place.Plane)] = value;
      end.NonZero = end.NonZero || value != 0.0;
    }
    for (const End& end : ends) {
      if (end.Node < 0 || !end.NonZero) continue;
      const auto g = static_cast<std::size_t>(root(end.Node));
      const auto k = static_cast<std::size_t>(end.Used - 1);
      // The first arrival of a refractor at a group supplies the row; later ones would repeat it.
      if (seen[g * static_cast<std::size_t>(planes) + k]) continue;
      seen[g * static_cast<std::size_t>(planes) + k] = 1;
      std::copy(end.Row.begin(), end.Row.end(),
                sums.begin() + static_cast<std::ptrdiff_t>(g * sumSize + k * planes));
    }
  }

  // Thickness j of a group is separated when the unit vector of plane j lies
  // in the span of the group's sums (Gram-Schmidt on at most `planes` rows).
  std::vector<char> separated(static_cast<std::size_t>(nodes) * static_cast<std::size_t>(planes),
                              0);
  std::vector<std::vector<double>> basis;
  // Example with two planes: rows (0.4, 0) and (0.3, 0.5) give the basis (1, 0), (0, 1), so both
  // thicknesses are separated. With the second row alone the basis is about (0.51, 0.86); the
  // squares 0.26 and 0.74 fall short of 1, so neither is.
  for (int n = 0; n < nodes; ++n) {
    if (root(n) != n) continue;
    basis.clear();
    for (int k = 0; k < planes; ++k) {
      if (!seen[static_cast<std::size_t>(n) * planes + k]) continue;
      std::vector<double> v(
          sums.begin() + static_cast<std::ptrdiff_t>(n * sumSize + k * planes),
          sums.begin() + static_cast<std::ptrdiff_t>(n * sumSize + (k + 1) * planes));
      double norm0 = 0;
      for (double x : v) norm0 += x * x;
      for (const auto& q : basis) {
        double dot = 0;
        for (int j = 0; j < planes; ++j) dot += q[j] * v[j];
        for (int j = 0; j < planes; ++j) v[j] -= dot * q[j];
      }
      double norm = 0;
      for (double x : v) norm += x * x;
      // Measured against the row's own length, so the test does not depend on the velocity units.
      // A dependent row is dropped, since normalising its rounding remainder would add a false
      // direction.
      if (!(norm > kDependentSquaredNorm * norm0)) continue;
      for (double& x : v) x /= std::sqrt(norm);
      basis.push_back(std::move(v));
    }
    for (int j = 0; j < planes; ++j) {
      // With an orthonormal basis, the sum of the squared j-th components is the squared length of
      // plane j's unit vector projected on the span: 1 when it lies inside, less otherwise.
      double inSpan = 0;
      for (const auto& q : basis) inSpan += q[j] * q[j];
      separated[static_cast<std::size_t>(n) * planes + j] = inSpan > 1.0 - kInSpanTolerance ? 1 : 0;
    }
  }
  for (int j = 0; j < planes; ++j)
    for (int n = 0; n < nodes; ++n) {
      if (n < sources && layout.TiedReceiver(n) >= 0) continue;  // the receiver's unknown
      const int unknown =
          n < sources ? layout.SourceThickness(j, n) : layout.ReceiverThickness(j, n - sources);
      model.ThicknessSeparated[static_cast<std::size_t>(unknown)] =
          separated[static_cast<std::size_t>(root(n)) * planes + j];
    }
}

// Completes the newest coverage entry, so it belongs after both RecordCoverage and the solve of
// the same iteration. Without an entry it does nothing.
void DelayTimeProblem::RecordSolvedThicknesses(Model& model) const {
  if (model.CoverageHistory.empty()) return;
  int notNegative = 0;
  for (int p = 0; p < Layout().ThicknessCount(); ++p)
    if (model.Solution[static_cast<std::size_t>(p)] >= 0) ++notNegative;
  model.CoverageHistory.back().ThicknessesNotNegative = notNegative;
}

// Cells take their slowness counts directly, one unknown each, whereas several stations may share
// a node and are summed. SeparatedPerNode is therefore a number of separated thicknesses, not a
// flag: two separated receivers in one cell give 2.
void DelayTimeProblem::RecordCoverageOnGrid(Model& model) const {
  const UnknownLayout& layout = Layout();
  const int nx = geometry_.GridNX, ny = geometry_.GridNY;
  model.RaysPerCell = Grid3(layout.Planes(), nx, ny, 0.0);
  model.RayLengthPerCell = Grid3(layout.Planes(), nx, ny, 0.0);
  model.DelayEquationsPerNode = Grid3(layout.Planes(), nx, ny, 0.0);
  model.DelayTermsPerNode = Grid3(layout.Planes(), nx, ny, 0.0);
  model.SeparatedPerNode = Grid3(layout.Planes(), nx, ny, 0.0);
  auto count = [&](int unknown) {
    return static_cast<double>(model.EquationsPerUnknown[static_cast<std::size_t>(unknown)]);
  };
  auto addDelay = [&](int plane, const TCoord& point, int unknown) {
    const CellIndex cell = geometry_.CellOf(point);
    model.DelayEquationsPerNode.At(plane, cell.IX, cell.IY) += count(unknown);
    model.DelayTermsPerNode.At(plane, cell.IX, cell.IY) +=
        static_cast<double>(model.TermsPerUnknown[static_cast<std::size_t>(unknown)]);
    model.SeparatedPerNode.At(plane, cell.IX, cell.IY) +=
        model.ThicknessSeparated[static_cast<std::size_t>(unknown)];
  };
  for (int j = 0; j < layout.Planes(); ++j) {
    for (int iy = 0; iy < ny; ++iy) {
      for (int ix = 0; ix < nx; ++ix) {
        const int unknown = layout.CellSlowness(j, geometry_.CellNumberOf(ix, iy));
        model.RaysPerCell.At(j, ix, iy) = count(unknown);
        model.RayLengthPerCell.At(j, ix, iy) =
            model.RayLengthPerUnknown[static_cast<std::size_t>(unknown)];
      }
    }
    for (int s = 0; s < layout.Sources(); ++s)
      if (SourceHasOwnNode(s))
        addDelay(j, geometry_.SourceGrid[static_cast<std::size_t>(s)],
                 layout.SourceThickness(j, s));
    for (int r = 0; r < layout.Receivers(); ++r) {
      const auto record =
          static_cast<std::size_t>(firstRecordOfReceiver_[static_cast<std::size_t>(r)]);
      addDelay(j, geometry_.ReceiverGrid[record], layout.ReceiverThickness(j, r));
    }
  }
}

// Predictions come out of the system divided by the grid spacing, so 3.2 at spacing 5 is stored as
// 16. An arrival whose row has no coefficient is marked as not modelled, which distinguishes its 0
// from a real prediction.
void DelayTimeProblem::RecordFit(const SparseSystem& system, Model& model) const {
  if (Layout().UnknownCount() == 0) return;
  const std::vector<double> predicted = system.Multiply(model.Solution);
  for (int i = 0; i < system.ArrivalCount && i < static_cast<int>(model.Fit.size()); ++i) {
    const bool modelled = system.HasCoefficient(i);
    ArrivalFit& fit = model.Fit[static_cast<std::size_t>(i)];
    fit.Modelled = modelled;
    fit.Predicted = modelled ? geometry_.GridSpacing * predicted[static_cast<std::size_t>(i)] : 0.0;
  }
}

}  // namespace stratovel
