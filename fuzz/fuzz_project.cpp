// Feeds arbitrary bytes to the reader of project files (File > Open
// project...). InputOutputError is an expected outcome; anything else (a
// crash, a sanitizer report, a hang, another exception) is a finding, and so
// is a project that breaks the reader's promises: every pick of the run's
// fit names a station of the model, the station ties name receivers, and
// the coverage grids have the model's shape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "fuzz_checks.h"
#include "session/project_file.h"

namespace {

bool GridFits(const stratovel::Grid3& grid, int layers, const stratovel::Model& model) {
  return grid.Layers() == 0 ||
         (grid.Layers() == layers && grid.NX() == model.GridNX && grid.NY() == model.GridNY);
}

void CheckModel(const stratovel::Model& model) {
  const auto sources = static_cast<int>(model.Sources.size());
  const auto receivers = static_cast<int>(model.Receivers.size());
  for (const stratovel::ArrivalFit& fit : model.Fit)
    if (fit.Source < 0 || fit.Source >= sources || fit.Receiver < 0 || fit.Receiver >= receivers)
      __builtin_trap();
  if (!model.SourceTies.empty() && model.SourceTies.size() != model.Sources.size())
    __builtin_trap();
  for (int tie : model.SourceTies)
    if (tie < -1 || tie >= receivers) __builtin_trap();
  const int planes = model.LayerCount - 1;
  if (!GridFits(model.RaysPerCell, planes, model) ||
      !GridFits(model.RayLengthPerCell, planes, model) ||
      !GridFits(model.DelayEquationsPerNode, planes, model) ||
      !GridFits(model.DelayTermsPerNode, planes, model) ||
      !GridFits(model.SeparatedPerNode, planes, model) ||
      !GridFits(model.SurfaceElevation, 1, model))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const stratovel::Project project = stratovel::ParseProjectText(text, "p.stratovel");
    stratovel::fuzz::CheckSurvey(project.OriginalSurvey, stratovel::LoadReport{});
    for (const stratovel::ProjectPickEdit& edit : project.PickEdits)
      if (edit.Record >= project.OriginalSurvey.TimeData.size()) __builtin_trap();
    if (project.HasModel) CheckModel(project.LastModel);
    if (const stratovel::Model* best = project.Best.Best()) CheckModel(*best);
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
