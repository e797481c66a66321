/*
 * Settles the directory and base names of a run's outputs once, in the constructor, and derives
 * the paths from them on request, so that checks before a run and the writing after it use the
 * same names.
 */
#include "session/run_outputs.h"

#include <filesystem>
#include <utility>

namespace stratovel {

// outputs_ is declared first, so the later members read it after the move. InputDirectory is
// joined without a separator and must bring its own: "/data/" and "site" give "/data/site".
RunOutputNames::RunOutputNames(const Survey& survey, RunOutputs outputs)
    : outputs_(std::move(outputs)),
      tableDirectory_(outputs_.Directory.empty() ? survey.InputDirectory : outputs_.Directory),
      baseName_(survey.InputBaseName),
      exportBase_(
          outputs_.Directory.empty()
              ? survey.InputDirectory + survey.InputBaseName
              : (std::filesystem::path(outputs_.Directory) / survey.InputBaseName).string()),
      tables_(survey, outputs_.Directory) {}

std::string RunOutputNames::LockFile() const {
  const std::string name = "." + baseName_ + ".stratovel-run.lock";
  if (tableDirectory_.empty()) return name;
  return (std::filesystem::path(tableDirectory_) / name).string();
}

std::vector<std::string> RunOutputNames::ExportFiles(const Model& model,
                                                     ExportFormat format) const {
  return ExportPaths(model, format, exportBase_, {}, outputs_.CoordinateSystem);
}

std::vector<std::string> RunOutputNames::All(int iterations, const Model& model) const {
  std::vector<std::string> paths;
  // Tables count from 1, so 0 iterations add none.
  for (int iteration = 1; iteration <= iterations; ++iteration)
    paths.push_back(IterationTable(iteration));
  if (outputs_.BestTable) paths.push_back(BestTable());
  for (const ExportFormat format : outputs_.Exports)
    for (std::string& path : ExportFiles(model, format)) paths.push_back(std::move(path));
  return paths;
}

}  // namespace stratovel
