/*
 * Reads a saved result table into a model, gives it the survey's picks, models their times and
 * adds one misfit entry; it also names the residuals file.
 */
#include "session/forward_session.h"

#include <filesystem>

#include "engine/physics/forward_model.h"
#include "engine/physics/model_misfit.h"
#include "output/result_table_reader.h"

namespace stratovel {

Model ForwardModelTable(const std::string& tablePath, const Survey& survey,
                        const Settings& settings) {
  Model model = ReadResultTable(tablePath, settings.GridSpacing);
  RecordSurveyPicks(survey, model);
  // Works on the picks recorded just above, and the misfit below needs its times.
  ForwardModelPicks(model, settings.LayerEquations);
  model.MisfitHistory.push_back(MisfitOfPicks(model));
  return model;
}

std::string ForwardResidualsPath(const std::string& tablePath, const std::string& outputDirectory) {
  namespace fs = std::filesystem;
  const fs::path table(tablePath);
  // stem() drops only the last extension: a.b.csv gives a.b_residuals.csv.
  const std::string name = table.stem().string() + "_residuals.csv";
  if (!outputDirectory.empty()) return (fs::path(outputDirectory) / name).string();
  return (table.parent_path() / name).string();
}

}  // namespace stratovel
