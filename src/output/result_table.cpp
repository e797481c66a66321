#include "output/result_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/format_real.h"
#include "common/output_file.h"
#include "survey/value_flags.h"

namespace stratovel {
namespace {

void AppendField(std::string& line, const std::string& field) {
  line += field;
  line += '\t';
}

std::string HeaderLine(int layers, bool flagColumns) {
  std::string line;
  for (const std::string& name : ResultTableColumns(layers, flagColumns)) AppendField(line, name);
  line += '\n';
  return line;
}

// Thicknesses are held in grid units; -1 marks a node without a source or a
// receiver and is written as it stands, with its deviation unscaled.
void AppendDepthFields(std::string& line, const Model& model, int k, int ix, int iy) {
  const double depth = model.Depth.At(k, ix, iy);
  const double deviation = model.DepthStd.At(k, ix, iy);
  if (depth == -1.0) {
    AppendField(line, FormatReal(-1.0));
    AppendField(line, FormatReal(deviation));
  } else {
    AppendField(line, FormatReal(model.GridSpacing * depth));
    AppendField(line, FormatReal(model.GridSpacing * deviation));
  }
}

void AppendFlag(std::string& line, std::optional<ValueFlag> flag) {
  AppendField(line, std::to_string(flag ? FlagCode(*flag) : -1));
}

}  // namespace

std::vector<std::string> ResultTableColumns(int layers, bool flagColumns) {
  std::vector<std::string> names{"x", "y"};
  auto add = [&names](const char* prefix, int number) {
    names.emplace_back(prefix);
    names.back() += std::to_string(number);
  };
  for (int k = 0; k < layers; ++k) {
    add("v", k);
    if (k >= 1) add("std_v", k);
  }
  for (int k = 0; k + 1 < layers; ++k) {
    add("d", k);
    add("std_d", k);
  }
  if (flagColumns) {
    for (int k = 1; k < layers; ++k) add("flag_v", k);
    for (int k = 0; k + 1 < layers; ++k) add("flag_d", k);
  }
  return names;
}

void SaveResults(const std::string& path, const Model& model, bool flagColumns) {
  OutputFile file(path);

  const int layers = model.LayerCount;
  // Only the part of the grids that the model holds is written, whatever the
  // geometry fields say.
  const int nx = std::min(model.GridNX, model.Velocity.NX());
  const int ny = std::min(model.GridNY, model.Velocity.NY());

  file.Write(HeaderLine(layers, flagColumns));
  std::string line;
  for (int ix = 0; ix < nx; ++ix) {
    for (int iy = 0; iy < ny; ++iy) {
      line.clear();
      AppendField(line, FormatReal(model.XMin + ix * model.GridSpacing));
      AppendField(line, FormatReal(model.YMin + iy * model.GridSpacing));
      for (int k = 0; k < layers; ++k) {
        AppendField(line, FormatReal(model.Velocity.At(k, ix, iy)));
        if (k >= 1) AppendField(line, FormatReal(model.VelocityStd.At(k, ix, iy)));
      }
      for (int k = 0; k + 1 < layers; ++k) AppendDepthFields(line, model, k, ix, iy);
      if (flagColumns) {
        for (int k = 1; k < layers; ++k) AppendFlag(line, VelocityFlag(model, k, ix, iy));
        for (int k = 0; k + 1 < layers; ++k) AppendFlag(line, ThicknessFlag(model, k, ix, iy));
      }
      line += '\n';
      file.Write(line);
    }
  }
  file.Close();
}

}  // namespace stratovel
