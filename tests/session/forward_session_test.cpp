// The run's own account of the tabulated model's misfit against a second
// reading: the iteration's table read back from disk and forward-modelled
// against the survey, as --forward does.

#include "session/forward_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "session/run_session.h"
#include "session/survey_file.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::TempDir;

struct TableCase {
  const char* name;
  LayerEquationKind equations;
  bool threeLayers;
};

class ForwardSavedTable : public ::testing::TestWithParam<TableCase> {};

// Shots between geophones share cells with them, so the table's node holds
// one of several solved thicknesses: the misfit the run reports must be that
// of the table, not that of its unknowns.
TEST_P(ForwardSavedTable, GivesTheMisfitTheRunReportedForThatTable) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 3;
  spec.receiversX = spec.receiversY = 6;
  spec.dipX = 0.05;
  if (GetParam().threeLayers) spec.v3 = 4.0;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  const Survey survey = ReadSurveyFile(dir.File("s.csv"));
  Settings settings;
  settings.GridSpacing = 10;
  settings.IterationCount = 3;
  settings.LayerEquations = GetParam().equations;
  RunSession session(survey, settings, {});
  session.Check();
  testing::FakeHost host;
  Model model;
  session.Run(host, model, [](const Model&) { return true; });

  for (int iteration = 1; iteration <= 3; ++iteration) {
    const Model table =
        ForwardModelTable(session.Names().IterationTable(iteration), survey, settings);
    const IterationMisfit& reported = model.MisfitHistory[static_cast<std::size_t>(iteration - 1)];
    const IterationMisfit& again = table.MisfitHistory.back();
    EXPECT_EQ(again.Forward.Count, reported.Forward.Count);
    // The table's 15 digits are all that may differ.
    EXPECT_NEAR(again.Forward.Rms, reported.Forward.Rms, 1e-8 * reported.Forward.Rms)
        << "iteration " << iteration;
    ASSERT_EQ(again.ForwardPerShot.size(), reported.ForwardPerShot.size());
    for (std::size_t s = 0; s < again.ForwardPerShot.size(); ++s)
      EXPECT_NEAR(again.ForwardPerShot[s].Rms, reported.ForwardPerShot[s].Rms,
                  1e-8 * reported.ForwardPerShot[s].Rms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardSavedTable,
    ::testing::Values(TableCase{"TwoLayers", LayerEquationKind::AsInEarlierVersions, false},
                      TableCase{"ThreeLayersPhysical", LayerEquationKind::Physical, true},
                      TableCase{"ThreeLayersEarlier", LayerEquationKind::AsInEarlierVersions,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForwardResidualsPath, SitsBesideTheTableOrInTheOutputDirectory) {
  EXPECT_EQ(ForwardResidualsPath("/data/site_it8.csv", ""), "/data/site_it8_residuals.csv");
  EXPECT_EQ(ForwardResidualsPath("site_best.csv", ""), "site_best_residuals.csv");
  EXPECT_EQ(ForwardResidualsPath("/data/site_it8.csv", "out"), "out/site_it8_residuals.csv");
}

}  // namespace
}  // namespace stratovel
