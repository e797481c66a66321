#pragma once
// Forward-modelling a saved result table against a survey: what
// `stratovel-batch --forward TABLE SURVEY` does.
//
//   Model model = ForwardModelTable(table, survey, settings);
//   WritePickResiduals(ForwardResidualsPath(table, outDir), model);
//
// The table's grid and values (output/result_table_reader.h) give every
// pick of the survey a forward-modelled time (engine/physics/forward_model.h)
// with the settings' LayerEquations; a table of a single node takes the
// settings' GridSpacing. model.MisfitHistory holds one entry with the
// forward-modelled figures (engine/physics/model_misfit.h).
// Throws InputOutputError for a table that cannot be read.

#include <string>

#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

Model ForwardModelTable(const std::string& tablePath, const Survey& survey,
                        const Settings& settings);

// "<table base name>_residuals.csv" beside the table, or in outputDirectory
// when it is not empty: /data/site_it8.csv gives /data/site_it8_residuals.csv.
std::string ForwardResidualsPath(const std::string& tablePath, const std::string& outputDirectory);

}  // namespace stratovel
