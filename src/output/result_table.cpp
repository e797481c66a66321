#include "output/result_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/errors.h"
#include "common/format_real.h"

namespace stratovel {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string SystemReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access denied";
    default:
      return std::strerror(error);
  }
}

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
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw InputOutputError(SystemReason(errno) + ": \"" + path + "\"");

  const int layers = model.LayerCount;
  // Only the part of the grids that the model holds is written, whatever the
  // geometry fields say.
  const int nx = std::min(model.GridNX, model.Velocity.NX());
  const int ny = std::min(model.GridNY, model.Velocity.NY());

  std::string text = HeaderLine(layers);
  for (int ix = 0; ix < nx; ++ix) {
    for (int iy = 0; iy < ny; ++iy) {
      AppendField(text, FormatReal(model.XMin + ix * model.GridSpacing));
      AppendField(text, FormatReal(model.YMin + iy * model.GridSpacing));
      for (int k = 0; k < layers; ++k) {
        AppendField(text, FormatReal(model.Velocity.At(k, ix, iy)));
        if (k >= 1) AppendField(text, FormatReal(model.VelocityStd.At(k, ix, iy)));
      }
      for (int k = 0; k + 1 < layers; ++k) AppendDepthFields(text, model, k, ix, iy);
      text += '\n';
    }
    if (text.size() > (1u << 20)) {
      if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        throw InputOutputError(SystemReason(errno) + ": \"" + path + "\"");
      text.clear();
    }
  }
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0)
    throw InputOutputError(SystemReason(errno) + ": \"" + path + "\"");
  if (std::fclose(file.release()) != 0)
    throw InputOutputError(SystemReason(errno) + ": \"" + path + "\"");
}

}  // namespace stratovel
