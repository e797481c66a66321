#pragma once
// The inversion run: grid, direct-wave estimate of the top layer, then
// IterationCount (at least one) linearised iterations solved by the built-in
// solver or the external script, each reported as "Iteration N, RMS: X" on
// `out` and in the status text and written as a result table.
//
// The run works on its own copies of the survey, the settings and the
// known-velocity rows taken at its start. `model` is rebuilt by the run; when
// the run ends with an error it keeps what the completed iterations wrote.
// Throws InputOutputError, ConversionError, ArithmeticError, RunCancelled.

#include <iosfwd>
#include <stdexcept>
#include <string>

#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

class Host;

class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("Run cancelled.") {}
};

struct RunOptions {
  // Directory for the iteration tables; empty: next to the input file.
  std::string OutputDirectory;
};

// The number of iterations a run performs: IterationCount, at least one, and
// exactly one for a survey of the top layer alone (nothing to solve).
int IterationsOfRun(const Survey& survey, const Settings& settings);

void RunInversion(const Survey& survey, const Settings& settings, Host& host, Model& model,
                  std::ostream& out, const RunOptions& options = {});

}  // namespace stratovel
