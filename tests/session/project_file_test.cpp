// A project file holds a whole session; reading it back must give every
// part as it was written, refuse a project of a newer program and name the
// line and section of a damaged one.

#include "session/project_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "output/result_table.h"
#include "support/filled_model.h"
#include "support/same_survey.h"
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
const char* const kTravelTimeText =
    "0 0 0 0\n10 0 5 1\n20 0 10.1 2\n20 0 0 0\n10 0 5 1\n0 0 9.9 2\n";

Project SampleProject(const TempDir& dir, bool sgt) {
  Project project;
  project.OriginalSurvey = sgt ? ReadSgtFile(dir.Write("line.sgt", kSgtText))
                               : ReadTravelTimeFile(dir.Write("line.txt", kTravelTimeText));
  project.PickEdits = {{1, 3, 10.25, false}, {2, 1, 5, true}};
  project.RunSettings.GridSpacing = 2.5;
  project.RunSettings.VelocityUncertainty = 0.10000000149011612;  // a spin box's rounding
  project.RunSettings.IterationCount = 3;
  project.RunSettings.SmoothVelocities = true;
  project.KnownVelocities = {{"10", "0", "2.8", "2"}, {"12,5", "", "x", "2"}};
  project.KnownDepths = {{"10", "0", "4.2", "2", ""}, {"15", "0", "3.5", "2", "0.25"}};
  project.HasModel = true;
  project.LastModel = testing::FilledModel(2, 4, 1, {1.5, 0.125, 2.25, 0.5});
  project.LastModel.GridSpacing = 2.5;
  project.LastModel.XMin = -5;
  project.LastModel.Velocity.At(1, 2, 0) = -1;  // an undetermined cell stays undetermined
  project.LastModel.RmsHistory = {1.0 / 3, 0.25, 0.2};
  project.LastModel.IterationNo = 3;
  return project;
}

void ExpectSameProject(const Project& a, const Project& b) {
  EXPECT_EQ(SurveyDifference(a.OriginalSurvey, b.OriginalSurvey), "");
  EXPECT_EQ(a.OriginalSurvey.InputPath, b.OriginalSurvey.InputPath);
  EXPECT_EQ(a.OriginalSurvey.InputBaseName, b.OriginalSurvey.InputBaseName);
  EXPECT_EQ(a.PickEdits, b.PickEdits);
  for (const SettingDescription& setting : SettingTable())
    EXPECT_EQ(setting.Get(a.RunSettings), setting.Get(b.RunSettings)) << setting.Name;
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
  ASSERT_EQ(a.HasModel, b.HasModel);
  if (!a.HasModel) return;
  // The model as its result table holds it: the same table again.
  EXPECT_EQ(ResultTableText(a.LastModel), ResultTableText(b.LastModel));
  EXPECT_EQ(a.LastModel.RmsHistory, b.LastModel.RmsHistory);
  EXPECT_EQ(a.LastModel.IterationNo, b.LastModel.IterationNo);
}

TEST(ProjectFile, EveryPartReadsBackAsWritten) {
  for (const bool sgt : {true, false}) {
    SCOPED_TRACE(sgt ? "sgt survey" : "travel-time survey");
    TempDir dir;
    const Project project = SampleProject(dir, sgt);
    const std::string path = dir.File("line.stratovel");
    WriteProjectFile(path, project);
    const Project back = ReadProjectFile(path);
    ExpectSameProject(project, back);
    EXPECT_EQ(testing::ReadAll(path).substr(0, 20), "stratovel-project 1\n");
    EXPECT_EQ(back.LastModel.Velocity.At(1, 2, 0), -1);
    EXPECT_EQ(back.LastModel.Depth.At(0, 1, 0), 2.25);  // grid units, as the run held it
    if (sgt) {
      EXPECT_EQ(back.OriginalSurvey.SourceZ, project.OriginalSurvey.SourceZ);
    }
  }
}

TEST(ProjectFile, SessionWithoutRunHasNoModel) {
  TempDir dir;
  Project project = SampleProject(dir, false);
  project.HasModel = false;
  project.KnownVelocities.clear();
  const Project back = ParseProjectText(ProjectText(project), "p.stratovel");
  ExpectSameProject(project, back);
}

TEST(ProjectFile, NewerVersionIsRefusedNamingFileAndVersion) {
  TempDir dir;
  std::string text = ProjectText(SampleProject(dir, false));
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
  auto lineOf = [&](const std::string& startingWith) {
    return 1 + std::count(good.begin(), good.begin() + good.find(startingWith), '\n');
  };
  struct Case {
    const char* What;
    std::string From, To;
    long Line;
    const char* Section;
  };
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
      {"an RMS value", "\n0.25\n0.2\n", "\nO.25\n0.2\n", lineOf("0.25\n0.2\n"), "[rms]"},
      {"the model", "-5\t0\t1.5", "-5\t0\tfast", lineOf("[model]"), "[model]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string text = good;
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
