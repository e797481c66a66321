/*
 * Formats the arrival fits held by a model as one tab-separated text, and the file writer only
 * passes that same text on.
 */
#include "output/pick_residuals.h"

#include "common/format_real.h"
#include "common/output_file.h"

namespace stratovel {
namespace {

// An index outside the list gives a default TCoord instead of a read past the end.
TCoord At(const std::vector<TCoord>& points, int index) {
  return index >= 0 && index < static_cast<int>(points.size())
             ? points[static_cast<std::size_t>(index)]
             : TCoord{};
}

}  // namespace

std::string PickResidualText(const Model& model) {
  std::string text =
      "shot\tsource_x\tsource_y\treceiver\treceiver_x\treceiver_y\tlayer\toffset\tobserved\tforward"
      "\tresidual\n";
  for (const ArrivalFit& fit : model.Fit) {
    const TCoord s = At(model.Sources, fit.Source), r = At(model.Receivers, fit.Receiver);
    text += std::to_string(fit.Source + 1) + '\t' + FormatReal(s.X) + '\t' + FormatReal(s.Y) +
            '\t' + std::to_string(fit.Receiver + 1) + '\t' + FormatReal(r.X) + '\t' +
            FormatReal(r.Y) + '\t' + std::to_string(fit.Layer) + '\t' + FormatReal(fit.Distance) +
            '\t' + FormatReal(fit.Observed) + '\t';
    // Both branches leave eleven fields: the observed time already ended with a tab, so without a
    // forward time this one tab separates two empty fields.
    if (fit.ForwardModelled)
      text += FormatReal(fit.Forward) + '\t' + FormatReal(fit.Observed - fit.Forward);
    else
      text += '\t';
    text += '\n';
  }
  return text;
}

void WritePickResiduals(const std::string& path, const Model& model) {
  WriteWholeFile(path, PickResidualText(model));
}

}  // namespace stratovel
