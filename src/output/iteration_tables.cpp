#include "output/iteration_tables.h"

#include <filesystem>
#include <utility>

#include "output/result_table.h"

namespace stratovel {

IterationTables::IterationTables(const Survey& survey, std::string outputDirectory)
    : directory_(std::move(outputDirectory)), baseName_(survey.InputBaseName) {
  if (directory_.empty()) directory_ = survey.InputDirectory;
}

std::string IterationTables::PathOf(int iteration) const {
  const std::string name = baseName_ + "_it" + std::to_string(iteration) + ".csv";
  if (directory_.empty()) return name;
  return (std::filesystem::path(directory_) / name).string();
}

std::string IterationTables::Write(const Model& model) const {
  const std::string path = PathOf(model.IterationNo);
  SaveResults(path, model);
  return path;
}

}  // namespace stratovel
