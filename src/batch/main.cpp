// stratovel-batch: the inversion from the command line (see --help).

#include <string>
#include <vector>

#include "batch/batch_run.h"

int main(int argc, char** argv) {
  return stratovel::RunBatchTool(std::vector<std::string>(argv + 1, argv + argc),
                                 stratovel::BatchProgram{});
}
