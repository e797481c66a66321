// stratovel-batch-mpi: the batch tool with the cholesky-P and sparse-P routes
// spread over the ranks of an MPI job (run it with mpirun; see --help and the
// README).
// Rank 0 reads the survey, runs the inversion and writes every file; the
// other ranks only take part in the distributed factorisations.

#include <mpi.h>

#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch_mpi/cluster_solver.h"

int main(int argc, char** argv) {
  using namespace stratovel;
  int threading = 0;
  // Only the main thread calls MPI; the solver's other threads never do.
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &threading);
  int status = 0;
  {
    ClusterSolver solver("stratovel-batch-mpi");
    if (solver.Rank() == 0) {
      BatchProgram program;
      program.Name = "stratovel-batch-mpi";
      program.Elsewhere = {&solver, &solver};
      program.CheckFits = [&solver](const Survey& survey, const Settings& settings,
                                    int knownRowCount) {
        solver.CheckFits(survey, settings, knownRowCount);
      };
      status = RunBatchTool(std::vector<std::string>(argv + 1, argv + argc), program);
      solver.StopWorkers();
    } else {
      solver.Serve();
    }
  }
  MPI_Finalize();
  return status;
}
