#include "output/result_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "common/format_real.h"
#include "output/output_file.h"

namespace stratovel {
namespace {

void AppendField(std::string& line, const std::string& field) {
  line += field;
  line += '\t';
}

void AppendName(std::string& line, const char* prefix, int number) {
  line += prefix;
  line += std::to_string(number);
  line += '\t';
}

std::string HeaderLine(int layers) {
  std::string line;
  AppendField(line, "x");
  AppendField(line, "y");
  for (int k = 0; k < layers; ++k) {
    AppendName(line, "v", k);
    if (k >= 1) AppendName(line, "std_v", k);
  }
  for (int k = 0; k + 1 < layers; ++k) {
    AppendName(line, "d", k);
    AppendName(line, "std_d", k);
  }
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

}  // namespace

void SaveResults(const std::string& path, const Model& model) {
  OutputFile file(path);

  const int layers = model.LayerCount;
  // Only the part of the grids that the model holds is written, whatever the
  // geometry fields say.
  const int nx = std::min(model.GridNX, model.Velocity.NX());
  const int ny = std::min(model.GridNY, model.Velocity.NY());

  file.Write(HeaderLine(layers));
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
      line += '\n';
      file.Write(line);
    }
  }
  file.Close();
}

namespace {

// The iteration number of "<baseName>_it<N>.csv", 0 for any other name.
long long IterationOfTable(const std::string& name, const std::string& baseName) {
  const std::string prefix = baseName + "_it";
  const std::string suffix = ".csv";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  long long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

int RemoveIterationTables(const std::string& directory, const std::string& baseName,
                          int fromIteration) {
  namespace fs = std::filesystem;
  const fs::path folder = directory.empty() ? fs::path(".") : fs::path(directory);
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : entries) {
    const long long iteration = IterationOfTable(entry.path().filename().string(), baseName);
    if (iteration < 1 || iteration < fromIteration) continue;
    const fs::file_status status = entry.symlink_status(error);
    if (error || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    stale.push_back(entry.path());
  }
  int removed = 0;
  for (const fs::path& table : stale) {
    if (::unlink(table.c_str()) == 0)
      ++removed;
    else if (errno != ENOENT)
      ThrowFileError(errno, table.string());
  }
  return removed;
}

}  // namespace stratovel
