#include "output/result_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/format_real.h"
#include "common/output_file.h"
#include "survey/value_flags.h"
#include "survey/vocabulary.h"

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
    names.push_back(QuantityName(prefix, number));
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

bool IsResultTableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // The header of the largest layer count a survey may have is about
  // 2,000 bytes long.
  char head[4096];
  ssize_t length = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) length = ::read(fd, head, sizeof head);
  ::close(fd);
  if (length <= 0) return false;
  const std::string_view text(head, static_cast<std::size_t>(length));
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  // A header of L layers has 2 + L + 3 (L - 1) = 4 L - 1 fields, with the
  // flag columns 2 (L - 1) more: 6 L - 3.
  const auto fields = static_cast<long>(std::count(text.begin(), text.begin() + end, '\t'));
  const std::string_view header = text.substr(0, end + 1);
  return ((fields + 1) % 4 == 0 &&
          header == HeaderLine(static_cast<int>((fields + 1) / 4), false)) ||
         ((fields + 3) % 6 == 0 && header == HeaderLine(static_cast<int>((fields + 3) / 6), true));
}

namespace {

// Hands the header and then each node's line to write, in the table's order.
template <typename Sink>
void WriteResultLines(const Model& model, bool flagColumns, Sink&& write) {
  const int layers = model.LayerCount;
  // Only the part of the grids that the model holds is written, whatever the
  // geometry fields say.
  const int nx = std::min(model.GridNX, model.Velocity.NX());
  const int ny = std::min(model.GridNY, model.Velocity.NY());

  write(HeaderLine(layers, flagColumns));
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
      write(line);
    }
  }
}

}  // namespace

std::string ResultTableText(const Model& model, bool flagColumns) {
  std::string text;
  WriteResultLines(model, flagColumns, [&](const std::string& line) { text += line; });
  return text;
}

void SaveResults(const std::string& path, const Model& model, bool flagColumns) {
  OutputFile file(path);
  WriteResultLines(model, flagColumns, [&](const std::string& line) { file.Write(line); });
  file.Close();
}

}  // namespace stratovel
