/*
 * Turns the run state of a Model into named text sections and reads them back. On the way out, the
 * Append helpers add lines to one string. On the way in, a lookup hands over each section and
 * SectionLines splits its lines, checks the numbers and keeps count, so that a failed check can
 * name the place. Tab-separated fields are known by position, so both halves must keep the same
 * order and number of them. The reader takes the sections in its own fixed order, because later
 * ones are checked against what earlier ones put into the model.
 */
#include "session/project_model.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/text_lines.h"
#include "common/text_to_number.h"

namespace stratovel {

// Must not return: the number readers below dereference an optional right after the check that
// ends here.
void FailProjectLine(const std::string& path, long line, const std::string& section,
                     const std::string& problem) {
  std::string where = "\"" + path + "\", line " + std::to_string(line);
  if (!section.empty()) where += ", section [" + section + "]";
  throw InputOutputError("Invalid project file " + where + ": " + problem);
}

namespace {

std::string Real(double value) {
  return ShortestReal(value);
}

// Fields are joined as they stand, so a free text has to pass through OneField before it may
// become one of them.
void AppendFields(std::string& text, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += '\t';
    text += fields[i];
  }
  text += '\n';
}

// The tab goes before each value, so an empty vector leaves its name alone on the line and
// VectorFrom reads it back as no values. Whole numbers pass through double, which holds a 32-bit
// int exactly.
template <typename T>
void AppendVector(std::string& text, const char* name, const std::vector<T>& values) {
  text += name;
  for (const T& value : values) text += '\t' + Real(static_cast<double>(value));
  text += '\n';
}

// The shape goes ahead of the values so that GridFrom can compare it with the model first: a 2 x 3
// x 4 grid gives 4 + 24 = 28 fields. GridFrom fills its grid in this same loop order, with y
// running fastest.
void AppendGrid(std::string& text, const char* name, const Grid3& grid) {
  text += std::string(name) + '\t' + std::to_string(grid.Layers()) + '\t' +
          std::to_string(grid.NX()) + '\t' + std::to_string(grid.NY());
  for (int layer = 0; layer < grid.Layers(); ++layer)
    for (int ix = 0; ix < grid.NX(); ++ix)
      for (int iy = 0; iy < grid.NY(); ++iy) text += '\t' + Real(grid.At(layer, ix, iy));
  text += '\n';
}

// A text as one field of one line: tabs and line ends cannot stand in it.
std::string OneField(std::string text) {
  // One blank replaces each such character, so the text keeps its length but does not read back
  // with its tabs or line ends.
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// Takes up two fields, which is why the misfit reader moves on by two for each figure.
std::string FigureFields(const RmsFigure& figure) {
  return Real(figure.Rms) + '\t' + std::to_string(figure.Count);
}

// The reader of one section: its lines split at tabs, with numbers checked
// and errors naming the project file's line.
class SectionLines {
 public:
  SectionLines(const ProjectSection& section, std::string path)
      : section_(section), path_(std::move(path)), lines_(section_.Text), line_(section.Line) {}

  // The next non-empty line's fields; false after the last line.
  bool Next() {
    while (std::optional<std::string_view> text = lines_.Next()) {
      ++line_;
      // The line is counted before it is skipped, so empty lines do not shift the line numbers in
      // errors.
      if (text->empty()) continue;
      fields_.clear();
      // Each tab ends a field, so "a", two tabs and "b" give three fields with an empty one in the
      // middle. A line yields at least one field, which lets callers use Text(0) without a check
      // once Next() has returned true.
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = text->find('\t', start);
        fields_.emplace_back(
            text->substr(start, end == std::string_view::npos ? text->npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
      }
      return true;
    }
    return false;
  }
  std::size_t Size() const { return fields_.size(); }
  // at() would throw std::out_of_range, which names no line, so positions after 0 are read only
  // once Expect or Number has checked the field count.
  const std::string& Text(std::size_t i) const { return fields_.at(i); }
  void Expect(std::size_t count) const {
    if (fields_.size() != count)
      Fail(std::to_string(count) + " fields expected, found " + std::to_string(fields_.size()));
  }
  double Number(std::size_t i) const {
    // Checking the position here lets lines of varying length, such as the misfits, be read
    // without Expect.
    if (i >= fields_.size())
      Fail("the line ends after " + std::to_string(fields_.size()) + " fields");
    const std::optional<double> value = TryTextToDouble(fields_[i]);
    // Infinities and NaN are refused together with text that does not parse.
    if (!value || !std::isfinite(*value)) Fail("\"" + fields_[i] + "\" is not a number");
    return *value;
  }
  // A whole number within [low, high].
  int Whole(std::size_t i, double low, double high) const {
    const double value = Number(i);
    // The range is tested while the value is still a double, because casting one outside the range
    // of int is undefined. With limits 0 and 4, "4" passes while "4.5" and "5" fail.
    if (value != std::trunc(value) || value < low || value > high)
      Fail("\"" + fields_[i] + "\" is not a whole number from " + Real(low) + " to " + Real(high));
    return static_cast<int>(value);
  }
  [[noreturn]] void Fail(const std::string& problem) const {
    FailProjectLine(path_, line_, section_.Name, problem);
  }

 private:
  const ProjectSection& section_;
  std::string path_;
  TextLines lines_;
  long line_;
  std::vector<std::string> fields_;
};

// The largest 32-bit int, which a double holds exactly, so a value that passes Whole with this
// limit can be cast.
constexpr double kMaxCount = 2147483647.0;

template <typename T>
std::vector<T> VectorFrom(const SectionLines& lines) {
  std::vector<T> values;
  // Size() includes the name and is at least 1 after Next(), so the unsigned subtraction cannot
  // wrap.
  values.reserve(lines.Size() - 1);
  for (std::size_t i = 1; i < lines.Size(); ++i) {
    if constexpr (std::is_same_v<T, int>)
      values.push_back(lines.Whole(i, -kMaxCount, kMaxCount));
    else
      values.push_back(lines.Number(i));
  }
  return values;
}

// A grid of the given shape, or none (0 layers).
Grid3 GridFrom(const SectionLines& lines, int layers, int nx, int ny) {
  if (lines.Size() < 4) lines.Fail("a grid needs its name, layers, nx and ny");
  const int gridLayers = lines.Whole(1, 0, kMaxCount);
  // An empty grid is accepted whatever the model's shape; its nx and ny are not compared.
  if (gridLayers == 0) return Grid3{};
  if (gridLayers != layers || lines.Whole(2, 0, kMaxCount) != nx ||
      lines.Whole(3, 0, kMaxCount) != ny)
    lines.Fail("the grid " + lines.Text(0) + " must be " + std::to_string(layers) + " x " +
               std::to_string(nx) + " x " + std::to_string(ny) + " as the model's");
  // Each factor is widened first so that the product is not formed in int. A 2 x 20 x 5 grid has
  // 200 values and needs 204 fields. Matching this before the grid is made keeps a short line from
  // causing a large allocation.
  const std::size_t count = static_cast<std::size_t>(layers) * static_cast<std::size_t>(nx) *
                            static_cast<std::size_t>(ny);
  if (lines.Size() != 4 + count)
    lines.Fail(std::to_string(count) + " values expected, found " +
               std::to_string(lines.Size() - 4));
  Grid3 grid(layers, nx, ny, 0.0);
  std::size_t field = 4;
  for (int layer = 0; layer < layers; ++layer)
    for (int ix = 0; ix < nx; ++ix)
      for (int iy = 0; iy < ny; ++iy) grid.At(layer, ix, iy) = lines.Number(field++);
  return grid;
}

}  // namespace

// The prefix goes into the headings alone, so one text can hold the sections of the last and of
// the best iteration side by side.
void AppendModelRunSections(std::string& text, const Model& model, const std::string& prefix,
                            bool histories) {
  text += "[" + prefix + "run]\n";
  text += "solver-route=" + OneField(model.SolverRoute) + "\n";
  text += "regularization=" + Real(model.CurrentRegularization) + "\n";
  text += "known-velocity-count=" + std::to_string(model.KnownVelocityCount) + "\n";
  text += "prior-slowness-std=" + Real(model.Priors.SlownessStd) + "\n";
  text += "prior-thickness-std=" + Real(model.Priors.ThicknessStd) + "\n";
  text += "prior-only-ratio=" + Real(model.Priors.PriorOnlyRatio) + "\n";

  // The fits and source ties refer to stations by index, so each list must be written in the
  // model's own order.
  text += "[" + prefix + "stations]\n";
  for (const TCoord& source : model.Sources)
    AppendFields(text, {"source", Real(source.X), Real(source.Y)});
  for (const TCoord& receiver : model.Receivers)
    AppendFields(text, {"receiver", Real(receiver.X), Real(receiver.Y)});

  text += "[" + prefix + "fits]\n";
  for (const ArrivalFit& fit : model.Fit)
    AppendFields(
        text, {std::to_string(fit.Source), std::to_string(fit.Receiver), std::to_string(fit.Layer),
               Real(fit.Distance), Real(fit.Observed), Real(fit.Predicted),
               fit.Modelled ? "1" : "0", Real(fit.Forward), fit.ForwardModelled ? "1" : "0"});

  text += "[" + prefix + "vectors]\n";
  // The reader matches these names literally and refuses an unknown one, so a vector added here
  // needs a branch there too. The same holds for the grids.
  AppendVector(text, "solution", model.Solution);
  AppendVector(text, "solution-std", model.SolutionStd);
  AppendVector(text, "terms", model.TermsPerUnknown);
  AppendVector(text, "equations", model.EquationsPerUnknown);
  AppendVector(text, "ray-length", model.RayLengthPerUnknown);
  AppendVector(text, "separated", model.ThicknessSeparated);
  AppendVector(text, "known-cell", model.KnownCell);
  AppendVector(text, "source-ties", model.SourceTies);

  text += "[" + prefix + "grids]\n";
  AppendGrid(text, "rays-per-cell", model.RaysPerCell);
  AppendGrid(text, "ray-length-per-cell", model.RayLengthPerCell);
  AppendGrid(text, "delay-equations", model.DelayEquationsPerNode);
  AppendGrid(text, "delay-terms", model.DelayTermsPerNode);
  AppendGrid(text, "separated-per-node", model.SeparatedPerNode);
  AppendGrid(text, "surface-elevation", model.SurfaceElevation);

  if (!histories) return;
  text += "[" + prefix + "misfits]\n";
  for (const IterationMisfit& misfit : model.MisfitHistory) {
    std::string line = Real(misfit.SystemRms) + '\t' + FigureFields(misfit.Refracted) + '\t' +
                       FigureFields(misfit.Forward) + '\t' + std::to_string(misfit.Picks) + '\t' +
                       Real(misfit.ThicknessChange) + '\t' + Real(misfit.SlownessChange) + '\t' +
                       std::to_string(misfit.StepHalvings);
    // Each list is led by its own length, since the numbers of layers and shots vary.
    line += '\t' + std::to_string(misfit.ForwardPerLayer.size());
    for (const RmsFigure& figure : misfit.ForwardPerLayer) line += '\t' + FigureFields(figure);
    line += '\t' + std::to_string(misfit.ForwardPerShot.size());
    for (const RmsFigure& figure : misfit.ForwardPerShot) line += '\t' + FigureFields(figure);
    text += line + '\n';
  }
  text += "[" + prefix + "coverage]\n";
  for (const IterationCoverage& c : model.CoverageHistory)
    AppendFields(
        text, {std::to_string(c.Thicknesses), std::to_string(c.ThicknessesReached),
               std::to_string(c.ThicknessesConstrained), std::to_string(c.ThicknessesNotNegative),
               std::to_string(c.ThicknessesUnseparated), std::to_string(c.Slownesses),
               std::to_string(c.SlownessesConstrained)});
  text += "[" + prefix + "solver-history]\n";
  for (const std::string& route : model.SolverHistory) {
    const std::string line = OneField(route);
    // An empty line would be read past: a dash stands for no text.
    text += (line.empty() ? "-" : line) + '\n';
  }
}

// Stations, fits and histories are appended to the model while vectors and grids are replaced, so
// the model should come in without them. An error part way leaves what was read so far in the
// model.
void ReadModelRunSections(const ProjectSectionLookup& find, const std::string& path,
                          const std::string& prefix, bool histories, Model& model) {
  if (const ProjectSection* run = find(prefix + "run")) {
    SectionLines lines(*run, path);
    while (lines.Next()) {
      const std::string& entry = lines.Text(0);
      const std::size_t equals = entry.find('=');
      // A tab in the value would make a second field and is refused; OneField keeps the writer
      // from producing one.
      if (equals == std::string::npos || lines.Size() != 1) lines.Fail("NAME=VALUE expected");
      // The split is at the first equals sign, so "solver-route=a=b" gives the value "a=b".
      const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
      // SectionLines::Number works on a whole field, and here the number is only the part after
      // the equals sign, so its check is repeated.
      const auto number = [&] {
        const std::optional<double> parsed = TryTextToDouble(value);
        if (!parsed || !std::isfinite(*parsed)) lines.Fail("\"" + value + "\" is not a number");
        return *parsed;
      };
      // Unlike the other counts, known-velocity-count is clamped and cut to a whole number, not
      // refused: -3 becomes 0 and 2.7 becomes 2.
      if (name == "solver-route")
        model.SolverRoute = value;
      else if (name == "regularization")
        model.CurrentRegularization = number();
      else if (name == "known-velocity-count")
        model.KnownVelocityCount = static_cast<int>(std::clamp(number(), 0.0, kMaxCount));
      else if (name == "prior-slowness-std")
        model.Priors.SlownessStd = number();
      else if (name == "prior-thickness-std")
        model.Priors.ThicknessStd = number();
      else if (name == "prior-only-ratio")
        model.Priors.PriorOnlyRatio = number();
      else
        lines.Fail("unknown entry \"" + name + "\"");
    }
  }

  if (const ProjectSection* stations = find(prefix + "stations")) {
    SectionLines lines(*stations, path);
    while (lines.Next()) {
      lines.Expect(3);
      const TCoord position{lines.Number(1), lines.Number(2)};
      if (lines.Text(0) == "source") {
        // The test is whether a receiver has been stored yet, so it also relies on a model that
        // came in without receivers.
        if (!model.Receivers.empty()) lines.Fail("the sources come before the receivers");
        model.Sources.push_back(position);
      } else if (lines.Text(0) == "receiver") {
        model.Receivers.push_back(position);
      } else {
        lines.Fail("source or receiver expected, not \"" + lines.Text(0) + "\"");
      }
    }
  }

  if (const ProjectSection* fits = find(prefix + "fits")) {
    SectionLines lines(*fits, path);
    const auto flag = [&](std::size_t i) {
      if (lines.Text(i) != "0" && lines.Text(i) != "1") lines.Fail("0 or 1 expected");
      return lines.Text(i) == "1";
    };
    while (lines.Next()) {
      lines.Expect(9);
      ArrivalFit fit;
      // The size becomes a double before 1 is taken off: without sources the upper limit is -1,
      // which no index can meet, where an unsigned size would wrap to a huge one.
      fit.Source = lines.Whole(0, 0, static_cast<double>(model.Sources.size()) - 1);
      fit.Receiver = lines.Whole(1, 0, static_cast<double>(model.Receivers.size()) - 1);
      fit.Layer = lines.Whole(2, 0, kMaxCount);
      fit.Distance = lines.Number(3);
      fit.Observed = lines.Number(4);
      fit.Predicted = lines.Number(5);
      fit.Modelled = flag(6);
      fit.Forward = lines.Number(7);
      fit.ForwardModelled = flag(8);
      model.Fit.push_back(fit);
    }
  }

  if (const ProjectSection* vectors = find(prefix + "vectors")) {
    SectionLines lines(*vectors, path);
    while (lines.Next()) {
      // Refers to the reader's own field, so it is valid only until the next call of Next().
      const std::string& name = lines.Text(0);
      if (name == "solution")
        model.Solution = VectorFrom<double>(lines);
      else if (name == "solution-std")
        model.SolutionStd = VectorFrom<double>(lines);
      else if (name == "terms")
        model.TermsPerUnknown = VectorFrom<int>(lines);
      else if (name == "equations")
        model.EquationsPerUnknown = VectorFrom<int>(lines);
      else if (name == "ray-length")
        model.RayLengthPerUnknown = VectorFrom<double>(lines);
      else if (name == "separated")
        model.ThicknessSeparated = VectorFrom<int>(lines);
      else if (name == "known-cell")
        model.KnownCell = VectorFrom<int>(lines);
      else if (name == "source-ties")
        model.SourceTies = VectorFrom<int>(lines);
      else
        lines.Fail("unknown vector \"" + name + "\"");
      // An empty vector passes as none; otherwise a 20 x 5 grid needs 100 values.
      if (name == "known-cell" && !model.KnownCell.empty() &&
          model.KnownCell.size() !=
              static_cast<std::size_t>(model.GridNX) * static_cast<std::size_t>(model.GridNY))
        lines.Fail("known-cell needs one value per cell");
      // Ties are receiver indices, one per source, so the stations must have been read by now.
      // With 3 receivers, -1 to 2 pass and 3 is refused; -1 points at no receiver.
      if (name == "source-ties" && !model.SourceTies.empty()) {
        if (model.SourceTies.size() != model.Sources.size())
          lines.Fail("source-ties needs one value per source");
        for (int tie : model.SourceTies)
          if (tie < -1 || tie >= static_cast<int>(model.Receivers.size()))
            lines.Fail("a source tied to no receiver of the model");
      }
    }
  }

  if (const ProjectSection* grids = find(prefix + "grids")) {
    SectionLines lines(*grids, path);
    // These grids have one plane fewer than the model has layers: LayerCount 3 asks for 2. The
    // floor of 0 covers a model without layers, whose grids of this kind can then only be empty.
    // The surface elevation has one plane whatever the layer count.
    const int planes = std::max(model.LayerCount - 1, 0);
    while (lines.Next()) {
      const std::string& name = lines.Text(0);
      const int nx = model.GridNX, ny = model.GridNY;
      if (name == "rays-per-cell")
        model.RaysPerCell = GridFrom(lines, planes, nx, ny);
      else if (name == "ray-length-per-cell")
        model.RayLengthPerCell = GridFrom(lines, planes, nx, ny);
      else if (name == "delay-equations")
        model.DelayEquationsPerNode = GridFrom(lines, planes, nx, ny);
      else if (name == "delay-terms")
        model.DelayTermsPerNode = GridFrom(lines, planes, nx, ny);
      else if (name == "separated-per-node")
        model.SeparatedPerNode = GridFrom(lines, planes, nx, ny);
      else if (name == "surface-elevation")
        model.SurfaceElevation = GridFrom(lines, 1, nx, ny);
      else
        lines.Fail("unknown grid \"" + name + "\"");
    }
  }

  if (!histories) return;
  if (const ProjectSection* misfits = find(prefix + "misfits")) {
    SectionLines lines(*misfits, path);
    while (lines.Next()) {
      IterationMisfit misfit;
      misfit.SystemRms = lines.Number(0);
      misfit.Refracted = {lines.Number(1), lines.Whole(2, 0, kMaxCount)};
      misfit.Forward = {lines.Number(3), lines.Whole(4, 0, kMaxCount)};
      misfit.Picks = lines.Whole(5, 0, kMaxCount);
      misfit.ThicknessChange = lines.Number(6);
      misfit.SlownessChange = lines.Number(7);
      misfit.StepHalvings = lines.Whole(8, 0, kMaxCount);
      // The fixed fields are 0 to 8; from here on the position depends on the two list lengths.
      std::size_t field = 9;
      // The order of the two lists, layers before shots, must match the writer's, as nothing in
      // the line tells them apart.
      for (std::vector<RmsFigure>* figures : {&misfit.ForwardPerLayer, &misfit.ForwardPerShot}) {
        // A list cannot have more figures than the line has fields, which bounds the count before
        // the loop runs.
        const int count = lines.Whole(field++, 0, static_cast<double>(lines.Size()));
        for (int i = 0; i < count; ++i, field += 2)
          figures->push_back({lines.Number(field), lines.Whole(field + 1, 0, kMaxCount)});
      }
      // A line that ends early has already failed in Number, so this catches surplus fields. With
      // 2 layers and 3 shots, field ends at 9 + 1 + 4 + 1 + 6 = 21.
      if (field != lines.Size())
        lines.Fail(std::to_string(field) + " fields expected, found " +
                   std::to_string(lines.Size()));
      model.MisfitHistory.push_back(std::move(misfit));
    }
  }
  if (const ProjectSection* coverage = find(prefix + "coverage")) {
    SectionLines lines(*coverage, path);
    while (lines.Next()) {
      lines.Expect(7);
      IterationCoverage c;
      c.Thicknesses = lines.Whole(0, 0, kMaxCount);
      c.ThicknessesReached = lines.Whole(1, 0, kMaxCount);
      c.ThicknessesConstrained = lines.Whole(2, 0, kMaxCount);
      c.ThicknessesNotNegative = lines.Whole(3, 0, kMaxCount);
      c.ThicknessesUnseparated = lines.Whole(4, 0, kMaxCount);
      c.Slownesses = lines.Whole(5, 0, kMaxCount);
      c.SlownessesConstrained = lines.Whole(6, 0, kMaxCount);
      model.CoverageHistory.push_back(c);
    }
  }
  if (const ProjectSection* routes = find(prefix + "solver-history")) {
    // A route is free text with nothing to split or check, so the lines are taken directly.
    // Turning the dash back into an empty text keeps one entry for each route written.
    TextLines lines(routes->Text);
    while (std::optional<std::string_view> line = lines.Next())
      if (!line->empty()) model.SolverHistory.emplace_back(*line == "-" ? "" : *line);
  }
}

}  // namespace stratovel
