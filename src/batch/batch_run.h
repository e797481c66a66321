#pragma once
// The batch tool's whole command (see kBatchUsage): read the survey, check
// that the run fits, run the inversion, write the tables and exports. Every
// message goes to standard error prefixed with the program's name; the
// return value is the exit status (0, 1, 2, or 128 + signal).

#include <functional>
#include <string>
#include <vector>

#include "engine/solver/dense_normal_solver.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// What a program built on the batch tool changes in it.
struct BatchProgram {
  std::string Name = "stratovel-batch";
  // Throws RunSizeError when the run does not fit; empty:
  // CheckFitsInThisProcess.
  std::function<void(const Survey&, const Settings&, int knownRowCount)> CheckFits;
  // Where the cholesky-P route factorises; null: in this process.
  DenseNormalSolver* DenseSolver = nullptr;
};

// The size check of a run in this process: CheckRunFits against this
// machine's free memory and, for the solver script, the free disk of the
// working directory. Throws RunSizeError.
void CheckFitsInThisProcess(const Survey& survey, const Settings& settings, int knownRowCount);

// arguments: the command line without the program's name.
int RunBatchTool(const std::vector<std::string>& arguments, const BatchProgram& program);

}  // namespace stratovel
