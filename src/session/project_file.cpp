/*
 * Turns a project into one text and back. ProjectText writes a version line and then bracketed
 * sections; ProjectReader splits such a text into sections when it is constructed, and its Read
 * parses them in the order they depend on each other: the survey before the pick edits that index
 * it, the settings before the model that takes their grid spacing, the last model before the best
 * iteration that borrows its histories. The writer and the reader share the section names, field
 * order and units, so a change to one needs the same change in the other.
 */
#include "session/project_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/number_reader.h"
#include "common/output_file.h"
#include "common/text_lines.h"
#include "common/text_to_number.h"
#include "output/result_table.h"
#include "output/result_table_reader.h"
#include "session/project_model.h"
#include "survey/elevation_file.h"
#include "survey/setting_table.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"
#include "survey/travel_time_writer.h"

namespace stratovel {
namespace {

// The blank at the end belongs to the match; what follows it on the line is the version, so
// "stratovel-project 2" leaves "2".
constexpr std::string_view kMagic = "stratovel-project ";
constexpr const char* kSgtFormat = "sgt";
constexpr const char* kTravelTimeFormat = "travel-time";

// A table cell as one field: tabs and line ends cannot stand inside one.
std::string CellText(const std::string& text) {
  std::string cell = text;
  // One blank for each such character, and for good: a cell "a<tab>b" is reopened as "a b".
  for (char& c : cell)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return cell;
}

// Tabs stand only between cells, so four cells give three tabs even when all are empty. Such a row
// is not an empty line, and the reader keeps it.
void AppendRow(std::string& text, std::initializer_list<const std::string*> cells) {
  bool first = true;
  for (const std::string* cell : cells) {
    if (!first) text += '\t';
    text += CellText(*cell);
    first = false;
  }
  text += '\n';
}

std::string SettingValueText(const SettingDescription& setting, double value) {
  // Reals in full, so that a reopened project runs with the very same values.
  if (setting.Kind == SettingKind::Real) return ShortestReal(value);
  return setting.ValueText(value);
}

// "[name]" with a name of lower-case letters and "-": no line of a section's
// text looks like that (a table row holds tabs).
bool IsSectionLine(std::string_view line) {
  // A name needs at least one character, so "[]" is ordinary text. The size test comes first
  // because front and back may not be asked of an empty line.
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  for (char c : line.substr(1, line.size() - 2))
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

using Section = ProjectSection;

class ProjectReader {
 public:
  // Split runs in the body, when all members are initialised: it reports errors with path_ and
  // fills version_ and sections_.
  ProjectReader(const std::string& text, std::string path) : path_(std::move(path)) { Split(text); }

  Project Read();

 private:
  // Callers rely on this not returning: after a failed check they go straight on to use the
  // pointer or optional they tested.
  [[noreturn]] void Fail(long line, const std::string& section, const std::string& problem) const {
    FailProjectLine(path_, line, section, problem);
  }
  // Runs parse on a section's text; an error of the section's own reader is
  // reported with the section's name and place. A reader that passes over
  // blank lines gets the text after as many line ends as precede it in the
  // file, so that its messages name the project file's own lines.
  template <typename Parse>
  auto Within(const Section& section, bool fileLines, Parse&& parse) const {
    const std::string text =
        fileLines ? std::string(static_cast<std::size_t>(section.Line), '\n') + section.Text
                  : section.Text;
    try {
      return parse(text);
    } catch (const std::exception& error) {
      // Any std::exception from parse ends up here, so its own type is lost and only its message
      // is carried on. Without the padding the message counts from the section's start, which the
      // added words say.
      Fail(section.Line, section.Name,
           fileLines ? std::string(error.what())
                     : "counting from the line after [" + section.Name + "]: " + error.what());
    }
  }

  void Split(const std::string& text);
  void ReadBest(Project& project, const ProjectSectionLookup& find) const;
  // The pointer aims into sections_ and would dangle after another push_back; Split therefore only
  // tests it, and Read keeps such pointers once the splitting is over.
  const Section* Find(const std::string& name) const {
    for (const Section& section : sections_)
      if (section.Name == name) return &section;
    return nullptr;
  }
  template <typename Row>
  void ForEachLine(const Section& section, Row&& row) const {
    TextLines lines(section.Text);
    long line = section.Line;
    while (std::optional<std::string_view> text = lines.Next()) {
      // Counted before the test for an empty line, so that skipped lines still move the number on.
      // The first line of text is the one after the header's.
      ++line;
      if (text->empty()) continue;
      row(std::string(*text), line);
    }
  }
  std::vector<std::string> Fields(const std::string& text, std::size_t count, long line,
                                  const Section& section, char separator) const;
  double Number(const std::string& text, long line, const Section& section) const {
    const std::optional<double> value = TryTextToDouble(text);
    // Infinity and NaN are refused here as well, so the range checks of the callers need not allow
    // for them.
    if (!value || !std::isfinite(*value))
      Fail(line, section.Name, "\"" + text + "\" is not a number");
    return *value;
  }

  std::string path_;
  int version_ = 0;
  std::vector<Section> sections_;
};

// Checks the version line and then gives every line to the section whose header came last. It
// leaves version_ between 1 and kProjectVersion and the section names unique.
void ProjectReader::Split(const std::string& text) {
  TextLines lines(text);
  long line = 0;
  const std::optional<std::string_view> first = lines.Next();
  ++line;
  if (!first || first->substr(0, kMagic.size()) != kMagic)
    Fail(1, "", "the first line must be \"stratovel-project <version>\"");
  const std::string versionText(first->substr(kMagic.size()));
  const std::optional<double> version = TryTextToDouble(versionText);
  // "0" and "1.5" are refused, and the upper bound keeps the conversion to int below within range.
  if (!version || *version != std::trunc(*version) || *version < 1 || *version > 1e9)
    Fail(1, "", "\"" + versionText + "\" is not a version number");
  version_ = static_cast<int>(*version);
  // Tested before the sections are looked at, so a newer file gets this message and not one about
  // a section it has added.
  if (version_ > kProjectVersion)
    throw InputOutputError("The project file \"" + path_ + "\" has version " +
                           std::to_string(version_) +
                           ", which this program cannot read (it reads up to version " +
                           std::to_string(kProjectVersion) + "); open it with a newer Stratovel.");
  while (std::optional<std::string_view> next = lines.Next()) {
    ++line;
    if (IsSectionLine(*next)) {
      const std::string name(next->substr(1, next->size() - 2));
      // Find returns the first section of a name, so a second one would otherwise be passed over
      // in silence.
      if (Find(name)) Fail(line, name, "the section appears twice");
      sections_.push_back({name, line, {}});
    } else if (sections_.empty()) {
      if (!next->empty()) Fail(line, "", "text before the first section");
    } else {
      // Blank lines are kept too, since the line numbers in messages are counted over this text.
      sections_.back().Text.append(*next).push_back('\n');
    }
  }
}

// Splits at every separator without merging neighbours, so an empty cell keeps its place:
// "1<tab><tab>3" gives three fields, the second empty. Text without a separator is one field.
std::vector<std::string> ProjectReader::Fields(const std::string& text, std::size_t count,
                                               long line, const Section& section,
                                               char separator) const {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    fields.push_back(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() != count)
    Fail(line, section.Name,
         std::to_string(count) + " fields expected, found " + std::to_string(fields.size()));
  return fields;
}

Project ProjectReader::Read() {
  // Version 1 ends at [rms]; version 2 adds the run's state and its best
  // iteration.
  static const char* const kVersion1[] = {
      "project",          "survey",       "pick-edits", "settings",
      "known-velocities", "known-depths", "model",      "rms"};
  static const char* const kRunSections[] = {"run",   "stations", "fits",     "vectors",
                                             "grids", "misfits",  "coverage", "solver-history"};
  // Names are judged by the file's own version: [fits] is refused in a version 1 file although
  // version 2 has it. This runs before any section is parsed.
  for (const Section& section : sections_) {
    bool known = false;
    for (const char* name : kVersion1) known = known || section.Name == name;
    if (version_ >= 2) {
      known = known || section.Name == "elevations" || section.Name == "best" ||
              section.Name == "best-model";
      // Each run section may come twice, plain for the last iteration and with "best-" for the
      // best one, as "misfits" and "best-misfits".
      for (const char* name : kRunSections)
        known = known || section.Name == name || section.Name == std::string("best-") + name;
    }
    if (!known) Fail(section.Line, section.Name, "unknown section");
  }

  Project project;
  const Section* head = Find("project");
  if (!head) Fail(1, "project", "the section is missing");
  std::map<std::string, std::string> values;
  ForEachLine(*head, [&](const std::string& text, long line) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) Fail(line, head->Name, "NAME=VALUE expected");
    // Only the first "=" divides, so a path that holds one stays whole. A name given twice keeps
    // its last value.
    values[text.substr(0, equals)] = text.substr(equals + 1);
  });
  const std::string surveyPath = values["survey-path"];
  // A missing name reads as an empty string, which the check below refuses like any other unknown
  // format.
  const std::string format = values["survey-format"];
  if (format != kSgtFormat && format != kTravelTimeFormat)
    Fail(head->Line, head->Name, "survey-format must be sgt or travel-time");

  const Section* survey = Find("survey");
  if (!survey) Fail(1, "survey", "the section is missing");
  // The times are read in milliseconds because ProjectText writes the SGT text in that unit.
  project.OriginalSurvey = Within(*survey, true, [&](const std::string& text) {
    return format == kSgtFormat ? ParseSgtText(text, path_, SgtOptions{TimeUnit::Milliseconds})
                                : ParseTravelTimeText(text, path_);
  });
  // The survey stands for its own file, as when it was opened.
  Survey& original = project.OriginalSurvey;
  // ProjectText looks at this path to choose the survey format when the project is saved again.
  original.InputPath = surveyPath;
  SplitInputPath(surveyPath, original.InputDirectory, original.InputBaseName);

  if (const Section* edits = Find("pick-edits")) {
    ForEachLine(*edits, [&](const std::string& text, long line) {
      const std::vector<std::string> f = Fields(text, 4, line, *edits, ' ');
      // The pick is a position counted from 0: with 120 arrivals, 0 to 119 are valid. The checks
      // are made on the double, before the conversion to an unsigned type that cannot hold a
      // negative value.
      const double record = Number(f[0], line, *edits);
      if (record < 0 || record != std::trunc(record) ||
          record >= static_cast<double>(original.ArrivalCount))
        Fail(line, edits->Name, "no pick " + f[0] + " in the survey");
      if (f[3] != "0" && f[3] != "1") Fail(line, edits->Name, "deleted must be 0 or 1");
      // Edits are listed in the file's order beside the survey, which itself stays as it was
      // parsed.
      project.PickEdits.push_back({static_cast<std::size_t>(record), Number(f[1], line, *edits),
                                   Number(f[2], line, *edits), f[3] == "1"});
    });
  }

  // A setting that the section does not name keeps the value RunSettings started with. The section
  // must be read before [model] and [best-model], whose tables take GridSpacing from it.
  if (const Section* settings = Find("settings")) {
    ForEachLine(*settings, [&](const std::string& text, long line) {
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos) Fail(line, settings->Name, "NAME=VALUE expected");
      const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
      const SettingDescription* setting = FindSetting(name);
      if (!setting) Fail(line, settings->Name, "unknown setting \"" + name + "\"");
      double number = 0;
      // Every kind is brought to one double, so that the range check and Set below serve choices,
      // flags and numbers alike.
      if (setting->Kind == SettingKind::Choice) {
        const SettingChoice* choice = setting->FindChoice(value);
        if (!choice) Fail(line, settings->Name, "\"" + value + "\" is not a value of " + name);
        number = choice->Value;
      } else if (setting->Kind == SettingKind::Flag) {
        if (value != "true" && value != "false")
          Fail(line, settings->Name, name + " takes true or false, not \"" + value + "\"");
        number = value == "true" ? 1 : 0;
      } else {
        number = Number(value, line, *settings);
      }
      if (!setting->Accepts(number))
        Fail(line, settings->Name, name + " " + setting->RangeRule() + ", not " + value);
      setting->Set(project.RunSettings, number);
    });
  }

  if (const Section* known = Find("known-velocities")) {
    // The cells stay text and are not tested as numbers, so a row left half filled in comes back
    // as it was saved.
    ForEachLine(*known, [&](const std::string& text, long line) {
      const std::vector<std::string> f = Fields(text, 4, line, *known, '\t');
      project.KnownVelocities.push_back({f[0], f[1], f[2], f[3]});
    });
  }
  if (const Section* known = Find("known-depths")) {
    ForEachLine(*known, [&](const std::string& text, long line) {
      const std::vector<std::string> f = Fields(text, 5, line, *known, '\t');
      project.KnownDepths.push_back({f[0], f[1], f[2], f[3], f[4]});
    });
  }

  if (const Section* elevations = Find("elevations"))
    project.ElevationPoints = Within(*elevations, true, [&](const std::string& text) {
      return ParseElevationText(text, path_);
    });

  if (const Section* model = Find("model")) {
    project.HasModel = true;
    project.LastModel = Within(*model, false, [&](const std::string& text) {
      return ParseResultTable(text, path_, project.RunSettings.GridSpacing);
    });
  }
  if (const Section* rms = Find("rms")) {
    if (!project.HasModel) Fail(rms->Line, rms->Name, "an RMS history without a [model]");
    ForEachLine(*rms, [&](const std::string& text, long line) {
      project.LastModel.RmsHistory.push_back(Number(text, line, *rms));
    });
    // One RMS value stands for one iteration: seven lines make this 7. ReadBest checks the best
    // iteration against it.
    project.LastModel.IterationNo = static_cast<int>(project.LastModel.RmsHistory.size());
  }
  if (project.HasModel) {
    // The lookup captures this reader and is used only while Read runs.
    const ProjectSectionLookup find = [this](const std::string& name) { return Find(name); };
    ReadModelRunSections(find, path_, "", true, project.LastModel);
    ReadBest(project, find);
  }
  return project;
}

// Restores the best iteration from [best] and, when it is not the last one, from [best-model]. It
// needs the last model complete, with its histories and iteration number. Without [best],
// project.Best is left untouched.
void ProjectReader::ReadBest(Project& project, const ProjectSectionLookup& find) const {
  const Section* best = Find("best");
  if (!best) return;
  const Model& last = project.LastModel;
  // 0 means that no iteration line has been met, as valid numbers start at 1.
  int iteration = 0;
  // Holds when the section has no "by" line, which ProjectText leaves out if it finds no name for
  // the measure.
  BestIterationMeasure measure = BestIterationMeasure::PrintedRms;
  const SettingDescription* by = FindSetting("BestIterationBy");
  ForEachLine(*best, [&](const std::string& text, long line) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) Fail(line, best->Name, "NAME=VALUE expected");
    const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
    if (name == "iteration") {
      const double number = Number(value, line, *best);
      if (number != std::trunc(number) || number < 1 || number > last.IterationNo)
        Fail(line, best->Name,
             "the best iteration must be one of 1 to " + std::to_string(last.IterationNo));
      iteration = static_cast<int>(number);
    } else if (name == "by") {
      const SettingChoice* choice = by ? by->FindChoice(value) : nullptr;
      if (!choice) Fail(line, best->Name, "\"" + value + "\" is not a value of BestIterationBy");
      measure = static_cast<BestIterationMeasure>(choice->Value);
    } else {
      Fail(line, best->Name, "unknown entry \"" + name + "\"");
    }
  });
  if (iteration == 0) Fail(best->Line, best->Name, "iteration=N is missing");

  Model model;
  // The best iteration is the last one here, and the file does not hold the same model twice.
  if (iteration == last.IterationNo) {
    model = last;
  } else {
    const Section* table = Find("best-model");
    if (!table) Fail(best->Line, best->Name, "an earlier best iteration needs [best-model]");
    model = Within(*table, false, [&](const std::string& text) {
      return ParseResultTable(text, path_, project.RunSettings.GridSpacing);
    });
    ReadModelRunSections(find, path_, "best-", false, model);
    // An earlier iteration of the same run: its histories are the first
    // entries of the last one's.
    const auto first = [iteration](const auto& history) {
      auto prefix = history;
      // The smaller size is taken so that a history is never lengthened with made-up entries: for
      // iteration 3, five entries become three and two stay two.
      prefix.resize(std::min(prefix.size(), static_cast<std::size_t>(iteration)));
      return prefix;
    };
    model.RmsHistory = first(last.RmsHistory);
    model.MisfitHistory = first(last.MisfitHistory);
    model.CoverageHistory = first(last.CoverageHistory);
    model.SolverHistory = first(last.SolverHistory);
    model.IterationNo = iteration;
  }
  // A new keeper with the saved measure is offered this one model, so nothing held before competes
  // with it.
  project.Best = BestIterationKeeper{measure};
  project.Best.Offer(model);
}

}  // namespace

// Builds the whole file in memory. Sections without content are still written up to
// [known-depths]; the later ones appear only when there is something to put in them, and Read
// takes their absence as such.
std::string ProjectText(const Project& project) {
  const Survey& survey = project.OriginalSurvey;
  // This one flag decides both the format name and the form of the survey text, so the two cannot
  // disagree.
  const bool sgt = IsSgtPath(survey.InputPath);
  std::string text = std::string(kMagic) + std::to_string(kProjectVersion) + "\n";
  text += "[project]\nsurvey-path=" + CellText(survey.InputPath) + "\n";
  text += std::string("survey-format=") + (sgt ? kSgtFormat : kTravelTimeFormat) + "\n";
  text += "[survey]\n";
  text += sgt ? SgtText(survey, SgtOptions{TimeUnit::Milliseconds}) : TravelTimeText(survey);

  text += "[pick-edits]\n";
  for (const ProjectPickEdit& edit : project.PickEdits)
    text += std::to_string(edit.Record) + " " + ShortestReal(edit.Layer) + " " +
            ShortestReal(edit.Time) + " " + (edit.Deleted ? "1" : "0") + "\n";

  text += "[settings]\n";
  // Settings at their default are written as well, so a later change of a default does not alter a
  // reopened project.
  for (const SettingDescription& setting : SettingTable())
    text += std::string(setting.Name) + "=" +
            SettingValueText(setting, setting.Get(project.RunSettings)) + "\n";

  text += "[known-velocities]\n";
  for (const KnownVelocityRow& row : project.KnownVelocities)
    AppendRow(text, {&row.X, &row.Y, &row.Velocity, &row.Layer});
  text += "[known-depths]\n";
  for (const KnownDepthRow& row : project.KnownDepths)
    AppendRow(text, {&row.X, &row.Y, &row.Depth, &row.Layer, &row.Deviation});
  if (!project.ElevationPoints.empty()) {
    text += "[elevations]\n";
    for (const SurfacePoint& point : project.ElevationPoints)
      text +=
          ShortestReal(point.X) + " " + ShortestReal(point.Y) + " " + ShortestReal(point.Z) + "\n";
  }

  // Run results are written only with a model, as the reader refuses [rms] without [model].
  if (project.HasModel) {
    text += "[model]\n" + ResultTableText(project.LastModel);
    text += "[rms]\n";
    for (double rms : project.LastModel.RmsHistory) text += ShortestReal(rms) + "\n";
    AppendModelRunSections(text, project.LastModel, "", true);
    if (const Model* best = project.Best.Best()) {
      const SettingDescription* by = FindSetting("BestIterationBy");
      const SettingChoice* choice =
          by ? by->ChoiceOf(static_cast<int>(project.Best.Measure())) : nullptr;
      text += "[best]\niteration=" + std::to_string(best->IterationNo) + "\n";
      if (choice) text += std::string("by=") + choice->Name + "\n";
      // The histories of an earlier best iteration are not written, because ReadBest cuts them
      // from the last model's.
      if (best->IterationNo != project.LastModel.IterationNo) {
        text += "[best-model]\n" + ResultTableText(*best);
        AppendModelRunSections(text, *best, "best-", false);
      }
    }
  }
  return text;
}

void WriteProjectFile(const std::string& path, const Project& project) {
  // The text is complete before the call, so an error while building it leaves the file at path
  // untouched.
  WriteWholeFile(path, ProjectText(project));
}

Project ParseProjectText(const std::string& text, const std::string& path) {
  return ProjectReader(text, path).Read();
}

Project ReadProjectFile(const std::string& path) {
  return ParseProjectText(ReadTextFile(path), path);
}

}  // namespace stratovel
