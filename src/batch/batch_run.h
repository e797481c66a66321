#pragma once
// The batch tool's whole command (see kBatchUsage): read the survey, then
// hand the run to a RunSession (checks, iterations, tables, best table,
// exports) and report it. Every message goes to standard error prefixed
// with the program's name; the return value is the exit status (0, 1, 2, or
// 128 + signal).

#include <functional>
#include <string>
#include <vector>

#include "engine/solver/solver_workspace.h"
#include "session/run_session.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// What a program built on the batch tool changes in it.
struct BatchProgram {
  std::string Name = "stratovel-batch";
  // Throws RunSizeError when the run does not fit; empty:
  // CheckFitsInThisProcess (run_session.h).
  FitCheck CheckFits;
  // Where the cholesky-P and sparse-P routes factorise; by default in this
  // process.
  SolversElsewhere Elsewhere;
};

// arguments: the command line without the program's name.
int RunBatchTool(const std::vector<std::string>& arguments, const BatchProgram& program);

}  // namespace stratovel
