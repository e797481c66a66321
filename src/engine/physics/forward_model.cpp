/*
 * Predicts a time for each pick from the grids of a finished model alone, so the result can be
 * compared with the observed time. RecordSurveyPicks must run first: it fills the stations and the
 * Fit entries that ForwardModelPicks then walks. For each pick the straight ray is cut into cells,
 * delay times at both ends and travel times along the cells are summed in grid units, and the sum
 * is scaled back to file units. A pick that fails a check on the way keeps a Forward of 0 and is
 * left unmodelled, and the loop goes on.
 */
#include "engine/physics/forward_model.h"

#include <cmath>
#include <vector>

#include "common/host.h"
#include "engine/physics/delay_coefficient.h"
#include "engine/physics/grid.h"
#include "engine/physics/ray_tracing.h"

namespace stratovel {
namespace {

// A line whose ends lie this close in x (grid units) is traced as vertical.
constexpr double kVerticalTolerance = 1e-9;

// Ray-count messages of the tracer concern the linear system's rays, which
// the run reports when it traces them; the forward model stays quiet.
class QuietHost : public Host {
 public:
  void SetStatusText(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

// Tests the stated grid size and the real shape of Velocity, because later lookups index Velocity
// with this cell and do no check of their own.
bool Inside(const Model& model, const CellIndex& cell) {
  return cell.IX >= 0 && cell.IX < model.GridNX && cell.IY >= 0 && cell.IY < model.GridNY &&
         cell.IX < model.Velocity.NX() && cell.IY < model.Velocity.NY();
}

// Depth may have fewer planes or cells than Velocity, and a missing, negative or NaN thickness
// counts as 0, so such a layer adds no delay and the pick is still modelled.
double ThicknessAt(const Model& model, int plane, const CellIndex& cell) {
  if (plane >= model.Depth.Layers() || cell.IX >= model.Depth.NX() || cell.IY >= model.Depth.NY())
    return 0.0;
  const double h = model.Depth.At(plane, cell.IX, cell.IY);
  return h > 0.0 ? h : 0.0;
}

// The ray of one pick cut into cells of the model's grid.
struct RayCells {
  std::vector<CellIndex> Cell;
  std::vector<double> Length;  // grid units
};

// False when a segment leaves the grid.
bool CutRay(const Model& model, double su, double sv, double ru, double rv, RayCells& ray) {
  // Kept between calls to reuse its storage, with one buffer per thread.
  thread_local std::vector<TCtverCoord> segments;
  QuietHost quiet;
  TraceRayCells(model.GridNX, su, sv, ru, rv, kVerticalTolerance, quiet, segments);
  ray.Cell.clear();
  ray.Length.clear();
  for (const TCtverCoord& s : segments) {
    // A segment without length adds no time, so its cell need not lie in the grid or have a
    // velocity.
    if (!(s.Length > 0.0)) continue;
    const auto number = static_cast<long long>(s.Cell);
    if (number < 0) return false;
    // Undoes CellNumber, which counts by rows of x: with GridNX = 10, number 23 is IX = 3, IY = 2.
    const CellIndex cell{static_cast<int>(number % model.GridNX),
                         static_cast<int>(number / model.GridNX)};
    if (!Inside(model, cell)) return false;
    ray.Cell.push_back(cell);
    ray.Length.push_back(s.Length);
  }
  return true;
}

// Sum of length / v_k over the ray (grid time units); false when a velocity
// is not above 0.
bool PathTime(const Model& model, int layer, const RayCells& ray, double& time) {
  for (std::size_t k = 0; k < ray.Cell.size(); ++k) {
    const double v = model.Velocity.At(layer, ray.Cell[k].IX, ray.Cell[k].IY);
    if (!(v > 0.0)) return false;
    time += ray.Length[k] / v;
  }
  return true;
}

// Reading plane + 1 stays in range because the caller keeps plane below refractor.
double DelayAt(const Model& model, LayerEquationKind equations, int plane, int refractor,
               const CellIndex& cell) {
  const double v = model.Velocity.At(plane, cell.IX, cell.IY);
  if (equations == LayerEquationKind::Physical)
    return HeadWaveDelay(v, model.Velocity.At(refractor, cell.IX, cell.IY));
  return EarlierDelay(v, model.Velocity.At(plane + 1, cell.IX, cell.IY));
}

}  // namespace

void RecordSurveyPicks(const Survey& survey, Model& model) {
  model.Sources = survey.SourceXY;
  model.Receivers.assign(static_cast<std::size_t>(survey.ReceiverCount), TCoord{});
  std::vector<char> seen(model.Receivers.size(), 0);
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    // A negative receiver number turns into a huge unsigned one and fails the range test below.
    const auto r = static_cast<std::size_t>(survey.TimeData[i].Receiver);
    if (r < seen.size() && !seen[r]) {
      seen[r] = 1;
      model.Receivers[r] = survey.ReceiverXY[i];
    }
  }
  model.Fit.assign(static_cast<std::size_t>(survey.ArrivalCount), ArrivalFit{});
  for (std::size_t i = 0; i < model.Fit.size(); ++i) {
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

void ForwardModelPicks(Model& model, LayerEquationKind equations) {
  const double spacing = model.GridSpacing;
  RayCells ray;
  for (ArrivalFit& fit : model.Fit) {
    // Cleared before any check, so a skipped pick keeps no prediction from an earlier call.
    fit.Forward = 0.0;
    fit.ForwardModelled = false;
    if (fit.Layer < 1 || fit.Layer > model.LayerCount || fit.Layer > model.Velocity.Layers())
      continue;
    if (fit.Source < 0 || fit.Source >= static_cast<int>(model.Sources.size()) ||
        fit.Receiver < 0 || fit.Receiver >= static_cast<int>(model.Receivers.size()))
      continue;
    const TCoord& s = model.Sources[static_cast<std::size_t>(fit.Source)];
    const TCoord& r = model.Receivers[static_cast<std::size_t>(fit.Receiver)];
    // Grid-relative coordinates as the run forms them (grid.h).
    const double su = s.X / spacing - model.GridXMin, sv = s.Y / spacing - model.GridYMin;
    const double ru = r.X / spacing - model.GridXMin, rv = r.Y / spacing - model.GridYMin;
    const CellIndex sourceCell = PointToCell(su, sv), receiverCell = PointToCell(ru, rv);
    // The sign test is needed besides Inside: truncation toward zero would put u = -0.4 into cell
    // 0.
    if (!(su >= 0 && sv >= 0 && ru >= 0 && rv >= 0) || !Inside(model, sourceCell) ||
        !Inside(model, receiverCell) || !CutRay(model, su, sv, ru, rv, ray))
      continue;

    double time = 0.0;
    bool modelled = true;
    if (fit.Layer == 1) {
      modelled = PathTime(model, 0, ray, time);
    } else {
      const int refractor = fit.Layer - 1;
      // For layer 3 the refractor is plane 2 and j runs over 0 and 1. The earlier equations add a
      // path through planes 1 and 2, the physical ones a single path through plane 2 after the
      // loop.
      for (int j = 0; j < refractor && modelled; ++j) {
        time += DelayAt(model, equations, j, refractor, sourceCell) *
                    ThicknessAt(model, j, sourceCell) +
                DelayAt(model, equations, j, refractor, receiverCell) *
                    ThicknessAt(model, j, receiverCell);
        if (equations != LayerEquationKind::Physical) modelled = PathTime(model, j + 1, ray, time);
      }
      if (modelled && equations == LayerEquationKind::Physical)
        modelled = PathTime(model, refractor, ray, time);
    }
    // The scaled product is tested, as it can overflow where time itself is still finite.
    if (!modelled || !std::isfinite(spacing * time)) continue;
    // With a spacing of 5, the header's example sums to 4 + 3.79 = 7.79 grid units, which gives
    // 38.95 ms.
    fit.Forward = spacing * time;
    fit.ForwardModelled = true;
  }
}

}  // namespace stratovel
