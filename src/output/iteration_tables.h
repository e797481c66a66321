#pragma once
// The per-iteration result tables of a run: <base>_it<N>.csv, written next to
// the input file or into an output directory. The run session writes each
// completed iteration through this before the front end prints its report
// line, so that the line never announces a table that is not on disk.
// The name rule "<base>_it<N>.csv" (N from 1, no leading zeros) lives here
// alone: PathOf builds it and RemoveIterationTables recognises it.

#include <string>
#include <vector>

#include "survey/model.h"
#include "survey/survey.h"

namespace stratovel {

class IterationTables {
 public:
  // outputDirectory empty: next to the survey's input file.
  IterationTables(const Survey& survey, std::string outputDirectory = {});

  // The table of iteration `iteration` (1-based).
  std::string PathOf(int iteration) const;

  // Writes the table of the model's last completed iteration (with the flag
  // columns when asked, result_table.h) and returns its path. Throws
  // InputOutputError naming the file.
  std::string Write(const Model& model, bool flagColumns = false) const;

 private:
  std::string directory_;
  std::string baseName_;
};

// Removes the iteration tables "<baseName>_it<N>.csv" (N written without
// leading zeros) with N >= fromIteration from directory (empty: the working
// directory), so that the tables beside a survey always come from one run.
// A run calls it when it starts, with its iteration count + 1, and when it
// ends early after k complete iterations, with k + 1. Only result tables
// are removed: regular files that begin with a result table's header
// (IsResultTableFile) and are not protected (an input of the run named like
// a table stays, whatever it holds). Other names, symbolic links and other
// entries are left alone. Returns the paths removed, in the order of their
// iteration; throws InputOutputError naming a table that cannot be removed.
std::vector<std::string> RemoveIterationTables(const std::string& directory,
                                               const std::string& baseName, int fromIteration);

}  // namespace stratovel
