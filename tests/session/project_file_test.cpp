// A project file holds a whole session; reading it back must give every
// part as it was written, refuse a project of a newer program and name the
// line and section of a damaged one.

#include "session/project_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "output/result_table.h"
#include "session/run_session.h"
#include "session/survey_file.h"
#include "support/fake_host.h"
#include "support/filled_model.h"
#include "support/same_survey.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/setting_table.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SurveyDifference;
using testing::TempDir;

// Two shots on a profile with elevations and pick uncertainties (seconds).
const char* const kSgtText =
    "3 # shot/geophone points\n#x\tz\n0\t101.25\n10\t100.5\n20\t99\n"
    "4 # measurements\n#s\tg\tt\terr\tlayer\n1\t2\t0.005\t0.0005\t1\n1\t3\t0.01\t0.0005\t2\n"
    "3\t2\t0.005\t0\t1\n3\t1\t0.0101\t0.001\t2\n";
// Rows hold x, y, time and layer. The rows with time and layer 0 open a shot, so there is one shot
// at x = 0 and one at x = 20, with two picks each. This variant carries neither elevations nor
// uncertainties, and its times are milliseconds: 5 here is 0.005 in the text above.
const char* const kTravelTimeText =
    "0 0 0 0\n10 0 5 1\n20 0 10.1 2\n20 0 0 0\n10 0 5 1\n0 0 9.9 2\n";

// Fills a project by hand so that each part holds something a careless writer or reader would
// lose. The damaged-file test searches the written text for literals taken from these values, such
// as "20 0 10.1 2" or "GridSpacing=2.5", so a value changed here must be changed there as well.
Project SampleProject(const TempDir& dir, bool sgt) {
  Project project;
  // The survey goes through the real readers, so it also carries the input path and base name that
  // ExpectSameProject compares. The file lives in dir, which the caller has to keep alive while
  // this reads it.
  project.OriginalSurvey = sgt ? ReadSgtFile(dir.Write("line.sgt", kSgtText))
                               : ReadTravelTimeFile(dir.Write("line.txt", kTravelTimeText));
  // The two edits differ in their flag, so both states are read back. The first is written as "1 3
  // 10.25 0", with false as 0.
  project.PickEdits = {{1, 3, 10.25, false}, {2, 1, 5, true}};
  project.RunSettings.GridSpacing = 2.5;
  project.RunSettings.VelocityUncertainty = 0.10000000149011612;  // a spin box's rounding
  project.RunSettings.IterationCount = 3;
  project.RunSettings.SmoothVelocities = true;
  // Table rows are kept as typed text, not as numbers. The second row has a decimal comma, an
  // empty field and "x", and must come back unchanged even though it could not be used as a
  // velocity.
  project.KnownVelocities = {{"10", "0", "2.8", "2"}, {"12,5", "", "x", "2"}};
  // One row with an empty last field and one with a deviation: the empty field at the end of a row
  // must not be dropped or shift the others.
  project.KnownDepths = {{"10", "0", "4.2", "2", ""}, {"15", "0", "3.5", "2", "0.25"}};
  // An elevation file's points; 0.1 + 0.2 needs all 17 digits to read back.
  project.ElevationPoints = {{0, 0, 101.25}, {10, 0, 100.5}, {20, 0, 0.1 + 0.2}};
  project.HasModel = true;
  // Two layers on 4 by 1 nodes. The third value, 2.25, is the depth in grid units; at the spacing
  // of 2.5 set below that is a length of 5.625, so a reader that forgets to convert back is
  // noticed.
  project.LastModel = testing::FilledModel(2, 4, 1, {1.5, 0.125, 2.25, 0.5});
  project.LastModel.GridSpacing = 2.5;
  project.LastModel.XMin = -5;
  project.LastModel.Velocity.At(1, 2, 0) = -1;  // an undetermined cell stays undetermined
  // 1.0 / 3 has no finite decimal form, so it shows whether enough digits are written. The three
  // values agree with IterationNo 3 below.
  project.LastModel.RmsHistory = {1.0 / 3, 0.25, 0.2};
  project.LastModel.IterationNo = 3;
  // A little of the run's state beyond the table.
  project.LastModel.Sources = {{0, 0}, {20, 0}};
  // A single receiver, so 0 is the one valid receiver index in Fit. The damaged-file test changes
  // that index to 1 and expects a refusal.
  project.LastModel.Receivers = {{10, 0}};
  // The indices count from 0: source 1 at x = 20 and receiver 0 at x = 10 give the distance 10.
  // Observed, predicted and forward times all differ, so swapped columns would show.
  project.LastModel.Fit = {{1, 0, 2, 10, 5.25, 5.2, true, 5.3, true}};
  project.LastModel.Solution = {0.5, 0.25};
  // One layer of 4 by 1 cells, each 3, matching the 4 by 1 nodes of the model. A stored shape that
  // disagrees with the model is refused.
  project.LastModel.RaysPerCell = Grid3(1, 4, 1, 3);
  return project;
}

// Compares what projects of both file versions hold, so the first-version test can use it too; the
// remaining run state is left to ExpectSameRunState. A failed ASSERT here ends this helper but not
// the calling test.
void ExpectSameProject(const Project& a, const Project& b) {
  EXPECT_EQ(SurveyDifference(a.OriginalSurvey, b.OriginalSurvey), "");
  EXPECT_EQ(a.OriginalSurvey.InputPath, b.OriginalSurvey.InputPath);
  EXPECT_EQ(a.OriginalSurvey.InputBaseName, b.OriginalSurvey.InputBaseName);
  EXPECT_EQ(a.PickEdits, b.PickEdits);
  // Walking the setting table means that a setting added to it is compared here without a change
  // to this test. The name in the message tells which one differs.
  for (const SettingDescription& setting : SettingTable())
    EXPECT_EQ(setting.Get(a.RunSettings), setting.Get(b.RunSettings)) << setting.Name;
  // The sizes are asserted before the loop because the loop indexes both lists by the length of
  // the first.
  ASSERT_EQ(a.KnownVelocities.size(), b.KnownVelocities.size());
  for (std::size_t i = 0; i < a.KnownVelocities.size(); ++i) {
    EXPECT_EQ(a.KnownVelocities[i].X, b.KnownVelocities[i].X);
    EXPECT_EQ(a.KnownVelocities[i].Y, b.KnownVelocities[i].Y);
    EXPECT_EQ(a.KnownVelocities[i].Velocity, b.KnownVelocities[i].Velocity);
    EXPECT_EQ(a.KnownVelocities[i].Layer, b.KnownVelocities[i].Layer);
  }
  ASSERT_EQ(a.KnownDepths.size(), b.KnownDepths.size());
  for (std::size_t i = 0; i < a.KnownDepths.size(); ++i) {
    EXPECT_EQ(a.KnownDepths[i].Depth, b.KnownDepths[i].Depth);
    EXPECT_EQ(a.KnownDepths[i].Deviation, b.KnownDepths[i].Deviation);
  }
  ASSERT_EQ(a.ElevationPoints.size(), b.ElevationPoints.size());
  for (std::size_t i = 0; i < a.ElevationPoints.size(); ++i) {
    EXPECT_EQ(a.ElevationPoints[i].X, b.ElevationPoints[i].X);
    EXPECT_EQ(a.ElevationPoints[i].Y, b.ElevationPoints[i].Y);
    EXPECT_EQ(a.ElevationPoints[i].Z, b.ElevationPoints[i].Z);
  }
  // Asserting equality first means that the return below is taken when neither project has a
  // model, not when just the second one lost it.
  ASSERT_EQ(a.HasModel, b.HasModel);
  if (!a.HasModel) return;
  // The model as its result table holds it: the same table again.
  EXPECT_EQ(ResultTableText(a.LastModel), ResultTableText(b.LastModel));
  // Compared apart from the table and without tolerance: the doubles must be the very same after
  // reading.
  EXPECT_EQ(a.LastModel.RmsHistory, b.LastModel.RmsHistory);
  EXPECT_EQ(a.LastModel.IterationNo, b.LastModel.IterationNo);
}

// Goes through a real file on disk, once for each kind of survey, since the two readers fill
// different parts of the survey. The checks after ExpectSameProject pin values that a comparison
// of two result tables might round away.
TEST(ProjectFile, EveryPartReadsBackAsWritten) {
  for (const bool sgt : {true, false}) {
    SCOPED_TRACE(sgt ? "sgt survey" : "travel-time survey");
    TempDir dir;
    const Project project = SampleProject(dir, sgt);
    const std::string path = dir.File("line.stratovel");
    WriteProjectFile(path, project);
    const Project back = ReadProjectFile(path);
    ExpectSameProject(project, back);
    // The first line is 20 characters long including its line break: 17 for the word, a space, the
    // version digit and the newline. A new format version has to be entered here too.
    EXPECT_EQ(testing::ReadAll(path).substr(0, 20), "stratovel-project 2\n");
    EXPECT_EQ(back.LastModel.Velocity.At(1, 2, 0), -1);
    EXPECT_EQ(back.LastModel.Depth.At(0, 1, 0), 2.25);  // grid units, as the run held it
    if (sgt) {
      EXPECT_EQ(back.OriginalSurvey.SourceZ, project.OriginalSurvey.SourceZ);
    }
  }
}

// The shapes are asserted before the cells are read, because the loops run over the extents of a
// and would otherwise index outside a smaller b. The name goes into the trace, as several grids
// are compared by the same lines.
void ExpectSameGrid(const Grid3& a, const Grid3& b, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(a.Layers(), b.Layers());
  ASSERT_EQ(a.NX(), b.NX());
  ASSERT_EQ(a.NY(), b.NY());
  for (int layer = 0; layer < a.Layers(); ++layer)
    for (int ix = 0; ix < a.NX(); ++ix)
      for (int iy = 0; iy < a.NY(); ++iy) EXPECT_EQ(a.At(layer, ix, iy), b.At(layer, ix, iy));
}

void ExpectSameFigure(const RmsFigure& a, const RmsFigure& b) {
  EXPECT_EQ(a.Rms, b.Rms);
  EXPECT_EQ(a.Count, b.Count);
}

// Everything of a run's model that the result table does not hold, exactly
// (doubles written in their shortest form read back as the same double).
void ExpectSameRunState(const Model& a, const Model& b) {
  EXPECT_EQ(a.SolverRoute, b.SolverRoute);
  EXPECT_EQ(a.KnownVelocityCount, b.KnownVelocityCount);
  EXPECT_EQ(a.CurrentRegularization, b.CurrentRegularization);
  EXPECT_EQ(a.Priors.SlownessStd, b.Priors.SlownessStd);
  EXPECT_EQ(a.Priors.ThicknessStd, b.Priors.ThicknessStd);
  EXPECT_EQ(a.Priors.PriorOnlyRatio, b.Priors.PriorOnlyRatio);
  // Order matters here as well as content, since the fits refer to sources and receivers by their
  // index.
  ASSERT_EQ(a.Sources.size(), b.Sources.size());
  for (std::size_t i = 0; i < a.Sources.size(); ++i) {
    EXPECT_EQ(a.Sources[i].X, b.Sources[i].X);
    EXPECT_EQ(a.Sources[i].Y, b.Sources[i].Y);
  }
  ASSERT_EQ(a.Receivers.size(), b.Receivers.size());
  for (std::size_t i = 0; i < a.Receivers.size(); ++i) {
    EXPECT_EQ(a.Receivers[i].X, b.Receivers[i].X);
    EXPECT_EQ(a.Receivers[i].Y, b.Receivers[i].Y);
  }
  ASSERT_EQ(a.Fit.size(), b.Fit.size());
  for (std::size_t i = 0; i < a.Fit.size(); ++i) {
    const ArrivalFit &p = a.Fit[i], &q = b.Fit[i];
    // One check covers all nine fields of a pick, so a failure names the pick by its index from 0
    // but not the field that differs.
    EXPECT_TRUE(p.Source == q.Source && p.Receiver == q.Receiver && p.Layer == q.Layer &&
                p.Distance == q.Distance && p.Observed == q.Observed &&
                p.Predicted == q.Predicted && p.Modelled == q.Modelled && p.Forward == q.Forward &&
                p.ForwardModelled == q.ForwardModelled)
        << "fit of pick " << i;
  }
  EXPECT_EQ(a.Solution, b.Solution);
  EXPECT_EQ(a.SolutionStd, b.SolutionStd);
  EXPECT_EQ(a.TermsPerUnknown, b.TermsPerUnknown);
  EXPECT_EQ(a.EquationsPerUnknown, b.EquationsPerUnknown);
  EXPECT_EQ(a.RayLengthPerUnknown, b.RayLengthPerUnknown);
  EXPECT_EQ(a.ThicknessSeparated, b.ThicknessSeparated);
  EXPECT_EQ(a.KnownCell, b.KnownCell);
  EXPECT_EQ(a.SourceTies, b.SourceTies);
  ExpectSameGrid(a.RaysPerCell, b.RaysPerCell, "rays");
  ExpectSameGrid(a.RayLengthPerCell, b.RayLengthPerCell, "ray length");
  ExpectSameGrid(a.DelayEquationsPerNode, b.DelayEquationsPerNode, "delay equations");
  ExpectSameGrid(a.DelayTermsPerNode, b.DelayTermsPerNode, "delay terms");
  ExpectSameGrid(a.SeparatedPerNode, b.SeparatedPerNode, "separated");
  ExpectSameGrid(a.SurfaceElevation, b.SurfaceElevation, "elevation");
  EXPECT_EQ(a.RmsHistory, b.RmsHistory);
  EXPECT_EQ(a.IterationNo, b.IterationNo);
  EXPECT_EQ(a.SolverHistory, b.SolverHistory);
  // There is one entry per iteration, stored from index 0, so the messages add 1 to give the
  // iteration number.
  ASSERT_EQ(a.CoverageHistory.size(), b.CoverageHistory.size());
  for (std::size_t i = 0; i < a.CoverageHistory.size(); ++i) {
    const IterationCoverage &p = a.CoverageHistory[i], &q = b.CoverageHistory[i];
    EXPECT_TRUE(p.Thicknesses == q.Thicknesses && p.ThicknessesReached == q.ThicknessesReached &&
                p.ThicknessesConstrained == q.ThicknessesConstrained &&
                p.ThicknessesNotNegative == q.ThicknessesNotNegative &&
                p.ThicknessesUnseparated == q.ThicknessesUnseparated &&
                p.Slownesses == q.Slownesses && p.SlownessesConstrained == q.SlownessesConstrained)
        << "coverage of iteration " << i + 1;
  }
  ASSERT_EQ(a.MisfitHistory.size(), b.MisfitHistory.size());
  for (std::size_t i = 0; i < a.MisfitHistory.size(); ++i) {
    SCOPED_TRACE("misfit of iteration " + std::to_string(i + 1));
    const IterationMisfit &p = a.MisfitHistory[i], &q = b.MisfitHistory[i];
    EXPECT_EQ(p.SystemRms, q.SystemRms);
    ExpectSameFigure(p.Refracted, q.Refracted);
    ExpectSameFigure(p.Forward, q.Forward);
    EXPECT_EQ(p.Picks, q.Picks);
    EXPECT_EQ(p.ThicknessChange, q.ThicknessChange);
    EXPECT_EQ(p.SlownessChange, q.SlownessChange);
    EXPECT_EQ(p.StepHalvings, q.StepHalvings);
    // The sizes of the nested lists are asserted before they are indexed, as for the outer ones.
    ASSERT_EQ(p.ForwardPerLayer.size(), q.ForwardPerLayer.size());
    for (std::size_t k = 0; k < p.ForwardPerLayer.size(); ++k)
      ExpectSameFigure(p.ForwardPerLayer[k], q.ForwardPerLayer[k]);
    ASSERT_EQ(p.ForwardPerShot.size(), q.ForwardPerShot.size());
    for (std::size_t k = 0; k < p.ForwardPerShot.size(); ++k)
      ExpectSameFigure(p.ForwardPerShot[k], q.ForwardPerShot[k]);
  }
}

// A real run of three iterations, its first iteration kept as the best:
// the reopened project holds the last model and the best one as the run
// left them.
TEST(ProjectFile, RunStateAndBestIterationReadBackAsTheRunLeftThem) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File("square.txt"));
  Project project;
  project.OriginalSurvey = ReadSurveyFile(dir.File("square.txt"));
  project.RunSettings.GridSpacing = 25;
  project.RunSettings.IterationCount = 3;
  project.RunSettings.StationTieDistance = 30;  // ties some sources: SourceTies is filled
  project.RunSettings.BestIterationBy = BestIterationMeasure::RefractedPicks;
  project.KnownVelocities = {{"50", "50", "2.5", "2"}};
  RunSession session(project.OriginalSurvey, project.RunSettings, project.KnownVelocities);
  testing::FakeHost host;
  Model model;
  // Holds copies, because the first iteration's model is needed later beside the last one's.
  // Returning true from the callback lets the run go on to the next iteration.
  std::vector<Model> iterations;
  session.Run(host, model, [&](const Model& m) {
    iterations.push_back(m);
    return true;
  });
  ASSERT_EQ(iterations.size(), 3u);
  // These checks make sure that the run filled the parts under test. Two empty lists compare
  // equal, so without them the test could pass without having stored anything.
  ASSERT_FALSE(model.Fit.empty());
  ASSERT_GT(model.RaysPerCell.Layers(), 0);
  ASSERT_FALSE(model.SourceTies.empty());
  project.HasModel = true;
  project.LastModel = model;
  // The keeper is filled by hand instead of by the session. It is offered the first iteration
  // alone, which it therefore keeps, so the best and the last model are surely different ones.
  project.Best = BestIterationKeeper{BestIterationMeasure::RefractedPicks};
  project.Best.Offer(iterations[0]);

  // Works on the text in memory; the path is just a name handed to the parser, and no project file
  // is written.
  const Project back = ParseProjectText(ProjectText(project), dir.File("square.stratovel"));
  ExpectSameProject(project, back);
  {
    SCOPED_TRACE("last iteration");
    ExpectSameRunState(model, back.LastModel);
  }
  // Asserted, not merely expected, because the lines below dereference the pointer to the best
  // model.
  ASSERT_TRUE(back.Best.HasIteration());
  EXPECT_EQ(back.Best.Iteration(), 1);
  EXPECT_EQ(back.Best.Measure(), BestIterationMeasure::RefractedPicks);
  EXPECT_EQ(back.Best.Rms(), project.Best.Rms());
  EXPECT_EQ(ResultTableText(*back.Best.Best()), ResultTableText(iterations[0]));
  {
    SCOPED_TRACE("best iteration");
    ExpectSameRunState(iterations[0], *back.Best.Best());
  }

  // A best iteration that is the last one is written once and read as it.
  project.Best = BestIterationKeeper{BestIterationMeasure::TabulatedModel};
  // The model offered is the same one as LastModel, iteration 3. The text must then have no
  // section for a best model, and the reader has to take it from the last model.
  project.Best.Offer(model);
  const std::string text = ProjectText(project);
  EXPECT_EQ(text.find("[best-model]"), std::string::npos);
  const Project again = ParseProjectText(text, "square.stratovel");
  EXPECT_EQ(again.Best.Iteration(), 3);
  EXPECT_EQ(again.Best.Measure(), BestIterationMeasure::TabulatedModel);
  ExpectSameRunState(model, *again.Best.Best());
}

// A project of the first version (no run state) still opens: its model is
// the result table and the RMS history, without a best iteration.
TEST(ProjectFile, FirstVersionStillReads) {
  TempDir dir;
  Project old = SampleProject(dir, false);
  old.ElevationPoints.clear();  // a first-version project holds none
  // An old file is made from a new one: the first line is exchanged and everything from "[run]" to
  // the end is cut off. This relies on the run state being written last, with "[run]" as its first
  // section; a section placed after it would be cut as well.
  std::string text = ProjectText(old);
  text.replace(0, text.find('\n'), "stratovel-project 1");
  text.erase(text.find("[run]"));
  const Project back = ParseProjectText(text, "old.stratovel");
  ExpectSameProject(old, back);
  EXPECT_TRUE(back.LastModel.Fit.empty());
  EXPECT_FALSE(back.Best.HasIteration());
  // The sections of the run state are not those of the first version.
  std::string newer = ProjectText(old);
  // The same change of version without the cut: the run state sections are still there, and under
  // version 1 they must be refused instead of silently skipped.
  newer.replace(0, newer.find('\n'), "stratovel-project 1");
  EXPECT_THROW(ParseProjectText(newer, "old.stratovel"), InputOutputError);
}

TEST(ProjectFile, SessionWithoutRunHasNoModel) {
  TempDir dir;
  Project project = SampleProject(dir, false);
  // LastModel stays filled while the flag is off, so the writer has to go by HasModel and not by
  // the contents. Clearing the velocities also covers an empty table.
  project.HasModel = false;
  project.KnownVelocities.clear();
  const Project back = ParseProjectText(ProjectText(project), "p.stratovel");
  ExpectSameProject(project, back);
}

TEST(ProjectFile, NewerVersionIsRefusedNamingFileAndVersion) {
  TempDir dir;
  std::string text = ProjectText(SampleProject(dir, false));
  // Only the version changes and the rest stays well formed, so the refusal has to come from the
  // first line.
  text.replace(0, text.find('\n'), "stratovel-project 7");
  try {
    ParseProjectText(text, "site.stratovel");
    FAIL() << "a newer project was read";
  } catch (const InputOutputError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("\"site.stratovel\""), std::string::npos) << message;
    EXPECT_NE(message.find("version 7"), std::string::npos) << message;
  }
}

TEST(ProjectFile, DamagedFileNamesLineAndSection) {
  TempDir dir;
  const std::string good = ProjectText(SampleProject(dir, false));
  // Gives the line, counted from 1, of the first place where the text occurs, by counting the line
  // breaks before it. The text has to occur in good. If it begins with a line break itself, that
  // break is not counted, which is why the "solution" case adds 1.
  auto lineOf = [&](const std::string& startingWith) {
    return 1 + std::count(good.begin(), good.begin() + good.find(startingWith), '\n');
  };
  // From is replaced by To at its first occurrence; Line and Section are what the error message
  // must then contain. From therefore has to be long enough to hit the intended section first.
  struct Case {
    const char* What;
    std::string From, To;
    long Line;
    const char* Section;
  };
  // "1O.1" and "O.25" contain the letter O, not a zero. Other cases parse well but make no sense,
  // such as a spacing of -1 or receiver 1 of a single receiver. In the model case the damage is in
  // a table row, yet the expected line is that of the "[model]" heading.
  const Case cases[] = {
      {"a survey time", "20 0 10.1 2", "20 0 1O.1 2", lineOf("20 0 10.1 2"), "[survey]"},
      {"a setting", "GridSpacing=2.5", "GridSpacing=wide", lineOf("GridSpacing="), "[settings]"},
      {"an unknown setting", "GridSpacing=2.5", "GridSpace=2.5", lineOf("GridSpacing="),
       "[settings]"},
      {"a setting out of range", "GridSpacing=2.5", "GridSpacing=-1", lineOf("GridSpacing="),
       "[settings]"},
      {"a pick edit", "1 3 10.25 0", "9 3 10.25 0", lineOf("1 3 10.25 0"), "[pick-edits]"},
      {"a known velocity row", "10\t0\t2.8\t2", "10\t0\t2.8", lineOf("10\t0\t2.8\t2"),
       "[known-velocities]"},
      {"an elevation point", "10 0 100.5", "10 0 high", lineOf("10 0 100.5"), "[elevations]"},
      {"an RMS value", "\n0.25\n0.2\n", "\nO.25\n0.2\n", lineOf("0.25\n0.2\n"), "[rms]"},
      {"the model", "-5\t0\t1.5", "-5\t0\tfast", lineOf("[model]"), "[model]"},
      {"a run entry", "prior-only-ratio=", "prior-only-share=", lineOf("prior-only-ratio="),
       "[run]"},
      {"a vector value", "\nsolution\t", "\nsolution\tx\t", lineOf("\nsolution\t") + 1,
       "[vectors]"},
      {"a pick of no receiver", "1\t0\t2\t10\t", "1\t1\t2\t10\t", lineOf("1\t0\t2\t10\t"),
       "[fits]"},
      {"a grid of another shape", "rays-per-cell\t1\t4\t1", "rays-per-cell\t1\t5\t1",
       lineOf("rays-per-cell"), "[grids]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from a fresh copy of the good text, so that it holds exactly one damage.
    std::string text = good;
    // Stops with a clear failure when the written format has moved away from the table of cases;
    // replacing at a position that was not found would throw instead.
    ASSERT_NE(text.find(c.From), std::string::npos);
    text.replace(text.find(c.From), c.From.size(), c.To);
    try {
      ParseProjectText(text, "site.stratovel");
      FAIL() << "a damaged project was read";
    } catch (const InputOutputError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("\"site.stratovel\""), std::string::npos) << message;
      EXPECT_NE(message.find("line " + std::to_string(c.Line)), std::string::npos) << message;
      EXPECT_NE(message.find(c.Section), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace stratovel
