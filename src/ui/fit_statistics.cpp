/*
 * Reduces the arrivals of a model to misfit figures in single passes over Model::Fit. Both RMS
 * functions share one template and differ only in the arrivals they select.
 */
#include "ui/fit_statistics.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace stratovel {
namespace {

// Residuals of 3 and -4 give sqrt(25 / 2), about 3.54. An empty selection returns 0 with Count 0
// instead of dividing by zero.
template <typename Select>
RmsSummary Rms(const Model& model, Select select) {
  double sum = 0.0;
  int count = 0;
  for (const ArrivalFit& fit : model.Fit) {
    if (!fit.Modelled || !select(fit)) continue;
    const double residual = fit.Observed - fit.Predicted;
    sum += residual * residual;
    ++count;
  }
  return {count > 0 ? std::sqrt(sum / count) : 0.0, count};
}

}  // namespace

RmsSummary SourceRms(const Model& model, int source) {
  return Rms(model, [source](const ArrivalFit& fit) { return fit.Source == source; });
}

RmsSummary SurveyRms(const Model& model) {
  return Rms(model, [](const ArrivalFit&) { return true; });
}

std::vector<ReceiverResidual> MeanResidualByReceiver(const Model& model, int source) {
  std::vector<double> sum(model.Receivers.size(), 0.0);
  std::vector<ReceiverResidual> mean(model.Receivers.size());
  for (const ArrivalFit& fit : model.Fit) {
    // The receiver number indexes both vectors, so entries outside Model::Receivers are skipped.
    if (!fit.Modelled || fit.Receiver < 0 || fit.Receiver >= static_cast<int>(mean.size()))
      continue;
    if (source != kAllSources && fit.Source != source) continue;
    sum[static_cast<std::size_t>(fit.Receiver)] += fit.Observed - fit.Predicted;
    ++mean[static_cast<std::size_t>(fit.Receiver)].Count;
  }
  // Signs are kept, so residuals of 2 and -2 average to 0.
  for (std::size_t r = 0; r < mean.size(); ++r)
    if (mean[r].Count > 0) mean[r].Mean = sum[r] / mean[r].Count;
  return mean;
}

std::vector<int> ArrivalLayers(const Model& model) {
  // The set drops repeated layers and sorts the rest.
  std::set<int> layers;
  for (const ArrivalFit& fit : model.Fit) layers.insert(fit.Layer);
  return {layers.begin(), layers.end()};
}

}  // namespace stratovel
