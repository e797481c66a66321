/*
 * Holds the fixed parts of a delay-time inversion (grid geometry, numbering of the unknowns, first
 * record of each receiver) and moves data between the survey, the linear system and the model.
 * TraceRays must come before BuildSystem, which turns the model's current velocities into
 * equations. Once a solver has filled Solution and SolutionStd, UpdateModel spreads them over the
 * grids and RecordFit turns them into predicted times. RecordCoverage opens a history entry that
 * RecordSolvedThicknesses later completes, so they run in that order.
 */
#include "engine/delay_time_problem.h"

#include <stdexcept>

namespace stratovel {
namespace {

// Keeps the lowest record index per receiver: records with receivers 0, 1, 0 give {0, 1}. A
// receiver without a record would keep -1, and the methods below use the entries as indices
// unchecked, so each receiver number below ReceiverCount must occur in TimeData.
std::vector<int> FirstRecordOfReceivers(const RunGeometry& geometry) {
  std::vector<int> first(static_cast<std::size_t>(geometry.ReceiverCount), -1);
  for (int i = 0; i < geometry.ArrivalCount; ++i) {
    const auto r =
        static_cast<std::size_t>(geometry.TimeData[static_cast<std::size_t>(i)].Receiver);
    if (first[r] < 0) first[r] = i;
  }
  return first;
}

// A negative solution becomes exactly -1, the value PrepareModel fills Depth with, so -0.3 reads
// the same as a cell never solved. Zero is kept as a real thickness.
double ThicknessOrNone(double value) {
  return value < 0 ? -1.0 : value;
}

}  // namespace

// Both other members are computed from geometry_, so the class must declare it before them:
// members are initialised in order of declaration, not in the order of this list.
DelayTimeProblem::DelayTimeProblem(const Survey& survey, const Settings& settings)
    : geometry_(BuildRunGeometry(survey, settings.GridSpacing)),
      layout_(LayoutFor(geometry_)),
      firstRecordOfReceiver_(FirstRecordOfReceivers(geometry_)) {}

// A second call replaces the earlier builder, so changed settings or known rows take effect in
// BuildSystem only after tracing again.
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
  // Thicknesses have one plane fewer than velocities: three layers give three velocity planes and
  // two thickness planes.
  model.Depth.Resize(layers - 1, nx, ny);
  model.DepthStd.Resize(layers - 1, nx, ny);
  model.KnownVelocityCount = knownRowCount;
  // Only Velocity and Depth are filled here; the two deviation grids are resized but not reset.
  model.Velocity.Fill(-1.0);
  model.Depth.Fill(-1.0);
  model.KnownCell.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
  model.CurrentRegularization = settings.RegularizationTerm;
  model.IterationNo = 0;
  model.RmsHistory.clear();
  model.CoverageHistory.clear();
  model.SolverHistory.clear();
  model.Solution.assign(static_cast<std::size_t>(Layout().UnknownCount()), 0.0);
  model.SolutionStd.assign(static_cast<std::size_t>(Layout().UnknownCount()), 0.0);

  model.Sources = survey.SourceXY;
  model.Receivers.clear();
  // Follows the receiver numbering, so Receivers[r] is the position of receiver r, taken from its
  // first record.
  for (int record : firstRecordOfReceiver_)
    model.Receivers.push_back(survey.ReceiverXY[static_cast<std::size_t>(record)]);
  model.Fit.assign(static_cast<std::size_t>(survey.ArrivalCount), ArrivalFit{});
  for (std::size_t i = 0; i < model.Fit.size(); ++i) {
    // TimeData, ReceiverXY and RawTime are all indexed by arrival, not by receiver; only SourceXY
    // is indexed by the source number.
    const TTimeRecord& arrival = survey.TimeData[i];
    ArrivalFit& fit = model.Fit[i];
    fit.Source = arrival.Source;
    fit.Receiver = arrival.Receiver;
    fit.Layer = arrival.Layer;
    const TCoord& s = survey.SourceXY[static_cast<std::size_t>(fit.Source)];
    const TCoord& r = survey.ReceiverXY[i];
    fit.Distance = PointDistance(s.X, s.Y, r.X, r.Y);
    fit.Observed = survey.RawTime[i];
  }
}

void DelayTimeProblem::BuildSystem(const Model& model, SparseSystem& system) const {
  if (!builder_) throw std::logic_error("DelayTimeProblem::BuildSystem before TraceRays.");
  builder_->Build(model.Velocity, system);
}

void DelayTimeProblem::UpdateModel(const Settings& settings, Model& model) const {
  const UnknownLayout& layout = Layout();
  const auto& solution = model.Solution;
  const auto& deviation = model.SolutionStd;
  // Writes one solved thickness and its deviation into the cell that holds the point. A later call
  // for the same cell overwrites the earlier one.
  auto put = [&](int plane, const TCoord& point, int unknown) {
    const CellIndex cell = geometry_.CellOf(point);
    const auto k = static_cast<std::size_t>(unknown);
    model.Depth.At(plane, cell.IX, cell.IY) = ThicknessOrNone(solution[k]);
    model.DepthStd.At(plane, cell.IX, cell.IY) = deviation[k];
  };

  for (int j = 0; j < layout.Planes(); ++j)
    for (int s = 0; s < layout.Sources(); ++s)
      put(j, geometry_.SourceGrid[static_cast<std::size_t>(s)], layout.SourceThickness(j, s));
  // Receivers come after sources, so where both share a cell the receiver's thickness stays.
  for (int j = 0; j < layout.Planes(); ++j)
    for (int r = 0; r < layout.Receivers(); ++r) {
      const auto record =
          static_cast<std::size_t>(firstRecordOfReceiver_[static_cast<std::size_t>(r)]);
      put(j, geometry_.ReceiverGrid[record], layout.ReceiverThickness(j, r));
    }
  for (int j = 0; j < layout.Planes(); ++j) {
    for (int iy = 0; iy < geometry_.GridNY; ++iy) {
      for (int ix = 0; ix < geometry_.GridNX; ++ix) {
        // Cells are numbered row by row along x: with GridNX 10, ix 3 and iy 2 give cell 23.
        const auto k = static_cast<std::size_t>(layout.CellSlowness(j, geometry_.GridNX * iy + ix));
        const double slowness = solution[k];
        const double velocity = slowness > 0 ? 1.0 / slowness : 0.0;
        // With limits 500 and 6000, a slowness of 0.0005 gives 2000 and is kept, while 0.01 gives
        // 100 and falls back to the prior.
        if (slowness > 0 && velocity >= settings.MinVelocity && velocity <= settings.MaxVelocity) {
          // Plane j of the unknowns belongs to velocity plane j + 1; plane 0, the top layer, is
          // not among the unknowns and stays untouched.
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

void DelayTimeProblem::RecordCoverage(const SparseSystem& system, Model& model) const {
  const UnknownLayout& layout = Layout();
  const auto unknowns = static_cast<std::size_t>(layout.UnknownCount());
  std::vector<int> reached(unknowns, 0);
  model.EquationsPerUnknown.assign(unknowns, 0);
  model.RayLengthPerUnknown.assign(unknowns, 0.0);
  // Only the rows of arrivals are counted. The entries of row i run from RowStart[i] up to, not
  // including, RowStart[i + 1]: with RowStart {0, 2, 5}, row 1 owns entries 2 to 4.
  for (int i = 0; i < system.ArrivalCount; ++i) {
    const auto start = static_cast<std::size_t>(system.RowStart[static_cast<std::size_t>(i)]);
    const auto end = static_cast<std::size_t>(system.RowStart[static_cast<std::size_t>(i) + 1]);
    for (std::size_t e = start; e < end; ++e) {
      const auto unknown = static_cast<std::size_t>(system.Column[e]);
      const double value = system.Value[e];
      // A stored coefficient of zero still counts as reached but not as an equation, so an unknown
      // with values 0 and 0.7 is reached twice and has one equation.
      ++reached[unknown];
      if (value != 0.0) ++model.EquationsPerUnknown[unknown];
      // Thicknesses are numbered before slownesses, so an index from ThicknessCount() on is a
      // slowness, whose coefficients add up to the ray length in its cell.
      if (static_cast<int>(unknown) >= layout.ThicknessCount())
        model.RayLengthPerUnknown[unknown] += value;
    }
  }
  // Reads the per-unknown counts and lengths, so it must follow the loop above.
  RecordCoverageOnGrid(model);
  IterationCoverage coverage;
  coverage.Thicknesses = layout.ThicknessCount();
  coverage.Slownesses = layout.UnknownCount() - layout.ThicknessCount();
  for (std::size_t p = 0; p < unknowns; ++p) {
    const bool constrained = model.EquationsPerUnknown[p] > 0;
    if (static_cast<int>(p) < layout.ThicknessCount()) {
      coverage.ThicknessesReached += reached[p] > 0 ? 1 : 0;
      coverage.ThicknessesConstrained += constrained ? 1 : 0;
    } else {
      coverage.SlownessesConstrained += constrained ? 1 : 0;
    }
  }
  model.CoverageHistory.push_back(coverage);
}

// Completes the newest coverage entry and does nothing when there is none. Solution must already
// hold this iteration's result. Zero counts as not negative, in line with ThicknessOrNone.
void DelayTimeProblem::RecordSolvedThicknesses(Model& model) const {
  if (model.CoverageHistory.empty()) return;
  int notNegative = 0;
  for (int p = 0; p < Layout().ThicknessCount(); ++p)
    if (model.Solution[static_cast<std::size_t>(p)] >= 0) ++notNegative;
  model.CoverageHistory.back().ThicknessesNotNegative = notNegative;
}

void DelayTimeProblem::RecordCoverageOnGrid(Model& model) const {
  const UnknownLayout& layout = Layout();
  const int nx = geometry_.GridNX, ny = geometry_.GridNY;
  // New zeroed grids at each call, because the delay counts below are added up and would otherwise
  // carry over from the previous iteration.
  model.RaysPerCell = Grid3(layout.Planes(), nx, ny, 0.0);
  model.RayLengthPerCell = Grid3(layout.Planes(), nx, ny, 0.0);
  model.DelayEquationsPerNode = Grid3(layout.Planes(), nx, ny, 0.0);
  auto count = [&](int unknown) {
    return static_cast<double>(model.EquationsPerUnknown[static_cast<std::size_t>(unknown)]);
  };
  auto addDelay = [&](int plane, const TCoord& point, int unknown) {
    const CellIndex cell = geometry_.CellOf(point);
    // Adds where UpdateModel overwrites: a source with 3 equations and a receiver with 2 in one
    // cell give 5.
    model.DelayEquationsPerNode.At(plane, cell.IX, cell.IY) += count(unknown);
  };
  for (int j = 0; j < layout.Planes(); ++j) {
    for (int iy = 0; iy < ny; ++iy) {
      for (int ix = 0; ix < nx; ++ix) {
        const int unknown = layout.CellSlowness(j, nx * iy + ix);
        model.RaysPerCell.At(j, ix, iy) = count(unknown);
        model.RayLengthPerCell.At(j, ix, iy) =
            model.RayLengthPerUnknown[static_cast<std::size_t>(unknown)];
      }
    }
    for (int s = 0; s < layout.Sources(); ++s)
      addDelay(j, geometry_.SourceGrid[static_cast<std::size_t>(s)], layout.SourceThickness(j, s));
    for (int r = 0; r < layout.Receivers(); ++r) {
      const auto record =
          static_cast<std::size_t>(firstRecordOfReceiver_[static_cast<std::size_t>(r)]);
      addDelay(j, geometry_.ReceiverGrid[record], layout.ReceiverThickness(j, r));
    }
  }
}

// Needs the Solution that belongs to this system. Without unknowns the fit entries stay as they
// are.
void DelayTimeProblem::RecordFit(const SparseSystem& system, Model& model) const {
  if (Layout().UnknownCount() == 0) return;
  const std::vector<double> predicted = system.Multiply(model.Solution);
  for (int i = 0; i < system.ArrivalCount && i < static_cast<int>(model.Fit.size()); ++i) {
    const bool modelled = system.HasCoefficient(i);
    ArrivalFit& fit = model.Fit[static_cast<std::size_t>(i)];
    fit.Modelled = modelled;
    // The row product is in units of the grid spacing: with spacing 50, a product of 0.002 is a
    // time of 0.1. A row without coefficients predicts nothing and is marked as not modelled.
    fit.Predicted = modelled ? geometry_.GridSpacing * predicted[static_cast<std::size_t>(i)] : 0.0;
  }
}

}  // namespace stratovel
