#pragma once
// The project file: a whole window session in one plain-text file, so that
// it can be reopened later with its maps and fits and without a new run.
//
// Layout: the first line names the format and its version, then named
// sections, each from a line "[name]" to the next such line or the end:
//
//   stratovel-project 1
//   [project]
//   survey-path=/data/koenigsee.sgt     the survey's file as it was opened
//   survey-format=sgt                   sgt or travel-time: the [survey] text
//   [survey]
//   ...                                 the survey as loaded, in that format
//                                       (.sgt with times in ms, so that every
//                                       time reads back as the same double)
//   [pick-edits]
//   17 2 12.5 0                         record (0-based), layer, time, deleted
//   [settings]
//   GridSpacing=2                       NAME=VALUE as --set takes them
//   [known-velocities]
//   250<TAB>400<TAB>2.8<TAB>2           the table's texts: x y velocity layer
//   [known-depths]
//   12.5<TAB>0<TAB>4.2<TAB>2<TAB>0.3    x y depth layer deviation
//   [elevations]                        (version 2) the points of the
//   0 0 101.25                          elevation file loaded, x y z as an
//                                       elevation file holds them
//   [model]
//   x<TAB>y<TAB>v0 ...                  the last iteration's result table
//   [rms]
//   0.41                                the misfit after each iteration (ms)
//   [run] [stations] [fits] [vectors]   (version 2) the rest of the last
//   [grids] [misfits] [coverage]        iteration's state: session/
//   [solver-history]                    project_model.h
//   [best]                              (version 2) the run's best iteration
//   iteration=4                         its number
//   by=tabulated                        the misfit that chose it
//   [best-model] [best-run] ...         its table and state, when it is not
//                                       the last iteration
//
// Only [project] and [survey] are required; [pick-edits] lists only the
// records whose layer, time or deleted mark differ from the survey as
// loaded; a setting not named keeps its default; without [model] there is
// no result. Lines end at LF (CR LF is read too). Numbers of the program's
// own sections are written in the shortest form that reads back as the same
// double; the model as its result table holds it (15 digits).
//
// Versions: 1 holds the sections up to [rms]; 2 adds the loaded elevation
// points, the run's state and the best iteration. A program reads every version up to
// kProjectVersion and refuses a newer one, naming the file and the version. Reading errors name the
// file, the line and the section.

#include <string>
#include <vector>

#include "output/best_iteration_keeper.h"
#include "survey/known_depth.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

inline constexpr int kProjectVersion = 2;
inline constexpr const char* kProjectExtension = ".stratovel";

// One pick whose state differs from the survey as loaded.
struct ProjectPickEdit {
  std::size_t Record = 0;  // index in the survey as loaded
  double Layer = 0.0;      // as a file would hold it
  double Time = 0.0;       // in the unit the survey holds times
  bool Deleted = false;

  bool operator==(const ProjectPickEdit&) const = default;
};

struct Project {
  Survey OriginalSurvey;  // as loaded, before any edit
  std::vector<ProjectPickEdit> PickEdits;
  Settings RunSettings;
  std::vector<KnownVelocityRow> KnownVelocities;
  std::vector<KnownDepthRow> KnownDepths;
  // The points of the elevation file loaded over the survey (file distance
  // units); empty when none was loaded.
  std::vector<SurfacePoint> ElevationPoints;
  bool HasModel = false;
  // The last iteration's model as its result table holds it, with
  // RmsHistory and IterationNo from [rms] and, from version 2, the run's
  // state (project_model.h).
  Model LastModel;
  // The run's best iteration (version 2; none in a version 1 project).
  BestIterationKeeper Best;
};

std::string ProjectText(const Project& project);
// Writes through OutputFile; throws InputOutputError naming the file.
void WriteProjectFile(const std::string& path, const Project& project);

// Throws InputOutputError naming the file (and, for its content, the line
// and section).
Project ReadProjectFile(const std::string& path);
Project ParseProjectText(const std::string& text, const std::string& path);

}  // namespace stratovel
