#pragma once
// The per-iteration result tables of a run: <base>_it<N>.csv, written next to
// the input file or into an output directory. The window and the batch tool
// both write each completed iteration through this, then print its report
// line, so that the line never announces a table that is not on disk.

#include <string>

#include "survey/model.h"
#include "survey/survey.h"

namespace stratovel {

class IterationTables {
 public:
  // outputDirectory empty: next to the survey's input file.
  IterationTables(const Survey& survey, std::string outputDirectory = {});

  // The table of iteration `iteration` (1-based).
  std::string PathOf(int iteration) const;

  // Writes the table of the model's last completed iteration and returns its
  // path. Throws InputOutputError naming the file.
  std::string Write(const Model& model) const;

 private:
  std::string directory_;
  std::string baseName_;
};

}  // namespace stratovel
