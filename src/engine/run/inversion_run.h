#pragma once
// The inversion run: grid, direct-wave estimate of the top layer, then
// IterationsOfRun linearised iterations solved by the built-in solver or the
// external script. Each completed iteration is handed to the caller (the run
// session, session/run_session.h, which writes its table before the front
// end prints its report line, IterationReport); the run only tells the host
// its status, progress and non-fatal messages.
//
// The run works on its own copies of its inputs. `model` is the starting
// model (its deviation grids keep their values where no iteration writes)
// and, after every completed iteration, the model of that iteration: an error
// or a cancel leaves the last complete model in place.
// Throws InputOutputError, ConversionError, ArithmeticError, RunCancelled.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/host.h"
#include "engine/solver/solver_workspace.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// Called with the model after each completed iteration (Model::IterationNo
// is its number, Model::RmsHistory.back() its misfit). Returning false ends
// the run there, as a finished run.
using IterationCallback = std::function<bool(const Model& model)>;

// The number of iterations a run performs: IterationCount, at least one, and
// exactly one for a survey of the top layer alone (nothing to solve).
int IterationsOfRun(const Survey& survey, const Settings& settings);

// "Iteration N, RMS: X" for the model's last completed iteration (misfit in
// file time units): the status text of the iteration and its line on
// standard output.
std::string IterationReport(const Model& model);

// "Iteration N: the model changed by less than ModelChangeTolerance; the
// run ends here": the status text after the iteration that ends a run early.
std::string SettledReport(const Model& model);

// What the model's last iteration constrained, e.g. "Thicknesses: 118 of 121
// constrained, 115 not negative; cells: 100 of 121 crossed by rays", followed
// where it applies by "; 3 thicknesses without delay (a layer not slower than
// its refractor)" and "; 8 thicknesses only in sums with another layer's (a
// layer without first arrivals there)", and then by the flags of the values
// (survey/value_flags.h) counted over the grid's nodes, for v1 ... then d0
// ..., e.g. "; v1 flags: 80 data, 2 prior only, 5 outside the velocity
// bounds, 3 not faster than the layer above, 31 no coverage; d0 flags: 115
// data, 1 prior only, 0 not faster than the layer above, 5 no coverage".
std::string CoverageReport(const Model& model);

// knownRows: the leading filled rows of the known-velocity table.
// elsewhere: where the built-in solver's cholesky-P and sparse-P routes
// factorise the normal matrix (solver_workspace.h); by default in this
// process.
void RunInversion(const Survey& survey, const Settings& settings,
                  const std::vector<KnownVelocityRow>& knownRows, Host& host, Model& model,
                  const IterationCallback& onIteration, const SolversElsewhere& elsewhere = {});

}  // namespace stratovel
