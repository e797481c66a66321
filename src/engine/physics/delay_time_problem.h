#pragma once
// The delay-time problem of one run: the survey scaled to grid units with its
// grid (grid.h), the layout of the unknowns (unknown_layout.h), the linear
// system G·m = d built and updated from the current velocities
// (linear_system.h), and the way back from a solution m to the model grids.
// Everything that needs to know where an unknown lives asks this type or its
// layout.
//
// Units: inside the problem lengths and times are in grid units (file units
// divided by GridSpacing), velocities and slownesses in file units; the model
// keeps thicknesses in grid units, as the result table expects.

#include <optional>
#include <vector>

#include "common/host.h"
#include "engine/physics/grid.h"
#include "engine/physics/linear_system.h"
#include "engine/physics/unknown_layout.h"
#include "engine/solver/sparse_system.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

class DelayTimeProblem {
 public:
  // Scales the survey and lays the grid over it. Throws what
  // BuildRunGeometry throws, and ArithmeticError when the unknowns cannot be
  // numbered.
  DelayTimeProblem(const Survey& survey, const Settings& settings);

  const RunGeometry& Geometry() const { return geometry_; }
  const UnknownLayout& Layout() const { return layout_; }

  // Traces every ray and converts the known-velocity rows (messages about
  // rays and ignored rows go to host.ShowError); needed before BuildSystem.
  // Throws what the SystemBuilder constructor throws.
  void TraceRays(const Settings& settings, const std::vector<KnownVelocityRow>& knownRows,
                 Host& host);

  // Shapes the model to the grid: Velocity and Depth start at -1 everywhere,
  // the deviation grids keep their old values where the shapes overlap; the
  // run's sources, receivers and observed times are recorded for the plots,
  // the ground elevation at every node when the survey has elevations, and
  // the a-priori deviations for the value flags (Model::Priors).
  void PrepareModel(const Survey& survey, const Settings& settings, int knownRowCount,
                    Model& model) const;

  // G and d for the model's velocities (see SystemBuilder::Build), after
  // TraceRays.
  void BuildSystem(const Model& model, SparseSystem& system) const;

  // Writes the model's Solution and SolutionStd into its grids: thicknesses
  // under sources, then under receivers (a receiver's value wins over a
  // source's in a shared cell; a negative thickness becomes -1; a source
  // tied to a receiver carries the receiver's value to its own cell's node
  // when that is another), then the
  // cell velocities, where a non-positive slowness or a velocity outside
  // [MinVelocity, MaxVelocity] is replaced by VelocityPrior with deviation
  // RejectedVelocityStd.
  void UpdateModel(const Settings& settings, Model& model) const;

  // Counts what the system's arrival equations constrain into
  // Model::TermsPerUnknown, EquationsPerUnknown, RayLengthPerUnknown,
  // ThicknessSeparated, their grids RaysPerCell, RayLengthPerCell,
  // DelayEquationsPerNode, DelayTermsPerNode, SeparatedPerNode and a new
  // entry of CoverageHistory.
  void RecordCoverage(const SparseSystem& system, Model& model) const;

  // Counts the solved thicknesses that are not negative into the last entry
  // of CoverageHistory.
  void RecordSolvedThicknesses(Model& model) const;

  // The predicted time of every arrival (G·m back in file time units) into
  // Model::Fit.
  void RecordFit(const SparseSystem& system, Model& model) const;

 private:
  // Whether the node of source's cell takes its thickness: always, but for
  // a source tied to a receiver in the same cell, whose node is the
  // receiver's (its value and its equations count there once).
  bool SourceHasOwnNode(int source) const;
  void RecordCoverageOnGrid(Model& model) const;
  void RecordSeparation(const SparseSystem& system, Model& model) const;

  RunGeometry geometry_;
  UnknownLayout layout_;
  std::vector<int> firstRecordOfReceiver_;  // first arrival record of every distinct receiver
  std::optional<SystemBuilder> builder_;
  bool physical_ = false;  // the physical layer equations
};

}  // namespace stratovel
