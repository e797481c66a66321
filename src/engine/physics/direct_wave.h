#pragma once
// Estimate of the uppermost layer's velocity from the direct waves: apparent
// velocities at source-receiver midpoints, relaxation fill of the other cells,
// optional smoothing. Velocities in file units (grid-unit distance divided by
// grid-unit time); layer indices are planes of the Grid3.
//
// knownCell is indexed [Grid3::PlanIndex(ix, iy, NY)] (as Model::KnownCell) and has
// NX * NY elements, NX and NY being those of the velocity grid.

#include <vector>

#include "engine/physics/grid.h"
#include "survey/model.h"
#include "survey/settings.h"

namespace stratovel {

class Host;

constexpr double InterpolationTolerance = 1e-9;

// For every direct-wave record (layer number exactly 1) with |Time| >=
// minArrivalTime and source and receiver apart, in file order: the apparent
// velocity distance / Time belongs to the midpoint's cell (nearest integer of
// the grid-relative midpoint, ties to even, clamped to the grid's edge).
// Each such cell is marked 1 and its layer-0 value set by mode (see
// DirectWaveVelocityMode): the last record's velocity, or the sum of the
// distances over the sum of the times of all its records. A record whose
// source and receiver coincide, or whose Time is 0 or less, gives no
// velocity and is skipped, so every value written is above 0.
// Throws ArithmeticError for a velocity that overflows or underflows to 0.
void AssignDirectWaveVelocities(Grid3& velocity, std::vector<int>& knownCell,
                                const RunGeometry& geometry, double minArrivalTime,
                                DirectWaveVelocityMode mode = DirectWaveVelocityMode::LastEstimate);

// The same with MinArrivalTime and DirectWaveVelocity taken from settings.
void AssignDirectWaveVelocities(Grid3& velocity, std::vector<int>& knownCell,
                                const RunGeometry& geometry, const Settings& settings);

// Relaxation of the unmarked cells of `layer` by in-place neighbour means,
// at least two sweeps, until the largest change of a sweep is below
// tolerance; then host.SetStatusText("Interpolating v0, iteration N").
// 2D: NX > 1 and NY > 1. X: one row (NY == 1). Y: one column (NX == 1).
// A grid of a single cell keeps its value. Each sweep polls
// host.CancelRequested() and throws RunCancelled when it is true; a long
// relaxation reports "Interpolating v0, sweep N, largest change X ..." about
// once a second.
void InterpolateVelocities2D(Grid3& velocity, int layer, double tolerance,
                             const std::vector<int>& knownCell, Host& host);
void InterpolateVelocitiesX(Grid3& velocity, int layer, double tolerance,
                            const std::vector<int>& knownCell, Host& host);
void InterpolateVelocitiesY(Grid3& velocity, int layer, double tolerance,
                            const std::vector<int>& knownCell, Host& host);

// Picks the variant by the grid's shape: 2D if NX > 1 and NY > 1, else X if
// NY == 1, else Y.
void InterpolateLayerVelocities(Grid3& velocity, int layer, double tolerance,
                                const std::vector<int>& knownCell, Host& host);

// `passes` in-place smoothing passes over every cell of `layer` (none when
// passes <= 0 or the grid is a single cell): neighbour means in 2D, running
// means over three cells (two at the ends) in 1D. Each pass polls
// host.CancelRequested() and throws RunCancelled when it is true, so a run
// asked for millions of passes can still be stopped.
void SmoothLayerVelocities(Grid3& velocity, int layer, int passes, Host& host);

}  // namespace stratovel
