#pragma once
// The model a run computes, together with the geometry of the run that
// produced it, so that it can be written or drawn after another survey has
// been loaded.

#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

// A stack of plan-view grids indexed [layer][ix][iy]; -1.0 marks a missing
// value in the model grids. Within a plane, node (ix, iy) lies at
// PlanIndex(ix, iy, NY) = ix·NY + iy: columns of y, one after the other by x,
// the order of the result tables' lines.
class Grid3 {
 public:
  static std::size_t PlanIndex(int ix, int iy, int ny) {
    return static_cast<std::size_t>(ix) * static_cast<std::size_t>(ny) +
           static_cast<std::size_t>(iy);
  }

  Grid3() = default;
  Grid3(int layers, int nx, int ny, double fill)
      : layers_(layers), nx_(nx), ny_(ny), data_(Size(layers, nx, ny), fill) {}

  int Layers() const { return layers_; }
  int NX() const { return nx_; }
  int NY() const { return ny_; }

  double& At(int layer, int ix, int iy) { return data_[Index(layer, ix, iy)]; }
  double At(int layer, int ix, int iy) const { return data_[Index(layer, ix, iy)]; }

  void Fill(double value) { data_.assign(data_.size(), value); }

  // Changes the shape; an element that existed before keeps its value, a
  // new element is 0.
  void Resize(int layers, int nx, int ny);

 private:
  static std::size_t Size(int layers, int nx, int ny) {
    return static_cast<std::size_t>(layers) * nx * ny;
  }
  static std::size_t Index(int layer, int ix, int iy, int nx, int ny) {
    return static_cast<std::size_t>(layer) * Size(1, nx, ny) + PlanIndex(ix, iy, ny);
  }
  std::size_t Index(int layer, int ix, int iy) const { return Index(layer, ix, iy, nx_, ny_); }
  int layers_ = 0, nx_ = 0, ny_ = 0;
  std::vector<double> data_;
};

// How the model of the last iteration explains one arrival (file units).
struct ArrivalFit {
  int Source = 0;          // index into Model::Sources
  int Receiver = 0;        // index into Model::Receivers
  int Layer = 0;           // whole part of the arrival's layer number
  double Distance = 0.0;   // source-receiver distance
  double Observed = 0.0;   // arrival time as read
  double Predicted = 0.0;  // the system's row times the solution; 0 when not modelled
  bool Modelled = false;   // false when the row has no coefficient (direct waves)
  // The time forward-modelled from the model's grids as the result table
  // holds them (engine/physics/forward_model.h), direct waves included; 0
  // when the model cannot give one (ForwardModelled false).
  double Forward = 0.0;
  bool ForwardModelled = false;
};

// A root-mean-square residual (observed - modelled, file time units) and the
// number of picks it was taken over; Rms is 0 when Count is 0.
struct RmsFigure {
  double Rms = 0.0;
  int Count = 0;
};

// The misfits of one completed iteration (engine/physics/model_misfit.h).
struct IterationMisfit {
  // The printed "Iteration N, RMS: X": the solved system over all its
  // equations, direct-wave rows (all 0) and source-on-receiver rows included.
  double SystemRms = 0.0;
  // The solved system over the refracted picks alone.
  RmsFigure Refracted;
  // The model as tabulated, forward-modelled: over all picks, per layer
  // (index layer - 1) and per shot (index into Model::Sources).
  RmsFigure Forward;
  std::vector<RmsFigure> ForwardPerLayer;
  std::vector<RmsFigure> ForwardPerShot;
  int Picks = 0;  // all picks of the survey
  // How far the step moved the model from the previous iteration's:
  // RMS change over RMS size of the thickness and the slowness unknowns
  // (0 in the first iteration), and how often the step was halved.
  double ThicknessChange = 0.0;
  double SlownessChange = 0.0;
  int StepHalvings = 0;
};

// What the data constrained in one iteration, counted over the unknowns of
// the delay-time problem. A thickness is reached when an arrival's equation
// holds its delay term, constrained when that term is non-zero in at least
// one equation (it is 0 where a layer is not slower than its refractor); a
// slowness is constrained when a ray crosses its cell in that layer.
struct IterationCoverage {
  int Thicknesses = 0;             // thickness unknowns (planes x (sources + receivers))
  int ThicknessesReached = 0;      // with a delay term in some arrival's equation
  int ThicknessesConstrained = 0;  // with a non-zero delay coefficient
  int ThicknessesNotNegative = 0;  // solved as 0 or more (a negative one is written as -1)
  // Constrained, but only in sums with the thicknesses of other layers at the
  // same node (see Model::ThicknessSeparated).
  int ThicknessesUnseparated = 0;
  int Slownesses = 0;             // slowness unknowns (planes x cells)
  int SlownessesConstrained = 0;  // crossed by at least one ray
  // Reached but never constrained: every delay coefficient is 0 there.
  int HiddenLayerThicknesses() const { return ThicknessesReached - ThicknessesConstrained; }
};

// The a-priori deviations a run's built-in solver used, and the ratio above
// which a posterior deviation counts as the prior's (value_flags.h). 0 where
// not known (a model built by hand, or solved by the external script, which
// has no priors): then no value is flagged as repeating the prior.
struct ValuePriors {
  double SlownessStd = 0.0;     // VelocityUncertainty, applied to every slowness
  double ThicknessStd = 0.0;    // DepthUncertainty, grid units
  double PriorOnlyRatio = 0.0;  // PriorOnlyDeviationRatio
};

struct Model {
  // Geometry of the run that produced the model (file units unless noted).
  int LayerCount = 0;
  double XMin = 0.0, YMin = 0.0;
  double GridSpacing = 1.0;
  double GridXMin = 0.0, GridYMin = 0.0, GridXMax = 0.0, GridYMax = 0.0;  // grid units
  int GridNX = 0, GridNY = 0;

  Grid3 Velocity;     // [LayerCount][NX][NY], file velocity units, -1 = undetermined
  Grid3 VelocityStd;  // same shape
  Grid3 Depth;        // [LayerCount-1][NX][NY], thickness in grid units, -1 = none
  Grid3 DepthStd;     // same shape, grid units
  std::vector<int>
      KnownCell;  // [Grid3::PlanIndex(ix, iy, GridNY)]: 1 where a direct wave set layer 0

  std::vector<double> Solution;     // unknown vector of the last iteration
  std::vector<double> SolutionStd;  // its standard deviations
  int KnownVelocityCount = 0;
  double CurrentRegularization = 0.0;
  int IterationNo = 0;             // iterations completed in the last run
  std::vector<double> RmsHistory;  // misfit after each iteration, file time units
  std::string SolverRoute;         // factorisation the built-in solver last used
  // Per completed iteration: which solver route ran and why the others did
  // not (the built-in solver), or the script's name.
  std::vector<std::string> SolverHistory;
  std::vector<IterationCoverage> CoverageHistory;  // one per completed iteration
  std::vector<IterationMisfit> MisfitHistory;      // one per completed iteration
  // Per unknown of the last iteration: the number of arrival equations that
  // hold a term on it (with a coefficient of 0 too: a delay where the layer
  // is not slower than its refractor), of those with a non-zero coefficient,
  // and for slownesses the total ray length in the cell (grid units; 0 for
  // thicknesses).
  std::vector<int> TermsPerUnknown;
  std::vector<int> EquationsPerUnknown;
  std::vector<double> RayLengthPerUnknown;
  // Per thickness unknown of the last iteration, 1 when the arrivals at its
  // node separate it from the thicknesses of the other layers there. An
  // arrival of layer L gives one sum of the thicknesses of layers 1..L-1
  // under each end, so a node whose arrivals all come from layer 3 fixes only
  // c1·h1 + c2·h2 there, not h1 and h2: the thickness of layer j needs, at
  // its node or at a source or receiver standing on it, arrivals whose sums
  // single it out (in the usual case arrivals of every layer 2..j+1). An
  // arrival counts only if each cell its ray crosses is reached by some other
  // remaining equation too (otherwise that cell's slowness absorbs it). The
  // rule is local, so a thickness it calls separated may still be left free
  // by the survey as a whole. With the physical layer equations only; with
  // the earlier ones every constrained thickness counts as separated.
  std::vector<int> ThicknessSeparated;
  // The same counts of the last iteration on the model grid, one plane per
  // layer boundary j = 0..LayerCount-2, indexed [j][ix][iy]:
  //  - RaysPerCell, RayLengthPerCell: the arrival equations whose ray crosses
  //    cell (ix, iy) in layer j + 1 (the refractor below boundary j) and
  //    their total path length there (grid units);
  //  - DelayEquationsPerNode: the arrival equations with a non-zero delay
  //    coefficient on the thickness of layer j under the sources and
  //    receivers that the model update places in cell (ix, iy), summed.
  // Empty before the first iteration.
  //  - SeparatedPerNode: of those sources and receivers, the ones whose
  //    thickness of layer j is separated (ThicknessSeparated). A node's
  //    thickness counts as constrained only where one of them is.
  //  - DelayTermsPerNode: the arrival equations that hold a delay term on
  //    that thickness, with a non-zero coefficient or not (0 where the
  //    layer is not slower than the refractor): DelayEquationsPerNode counts
  //    the non-zero ones among them.
  Grid3 RaysPerCell;
  Grid3 RayLengthPerCell;
  Grid3 DelayEquationsPerNode;
  Grid3 DelayTermsPerNode;
  Grid3 SeparatedPerNode;
  ValuePriors Priors;  // of the run that produced the model

  // Ground elevation at every node, [1][GridNX][GridNY], file distance
  // units, when the run's survey had elevations (survey_elevations.h); empty
  // otherwise.
  Grid3 SurfaceElevation;

  // The survey geometry of the run and the fit of every arrival, for plots.
  std::vector<TCoord> Sources;    // file units, file order
  std::vector<TCoord> Receivers;  // distinct receiver positions, by receiver number
  // Per source the receiver whose thicknesses it shares (station ties), or
  // -1; empty when the run tied no source. Part of the unknown layout.
  std::vector<int> SourceTies;
  std::vector<ArrivalFit> Fit;  // one per arrival record

  bool HasResult() const { return IterationNo > 0; }
};

}  // namespace stratovel
