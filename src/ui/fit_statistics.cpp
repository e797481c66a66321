/*
 * Boils the arrival fits of a model down to RMS figures, mean residuals per receiver and the layer
 * numbers in use, keeping no state between calls.
 */
#include "ui/fit_statistics.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace stratovel {
RmsSummary SourceRms(const Model& model, int source) {
  // A negative source ends here with Count 0 and does not reach SolvedRms as a filter.
  if (source < 0) return {};
  return SolvedRms(model, {.Source = source, .Layer = 0});
}

RmsSummary SurveyRms(const Model& model) {
  return SolvedRms(model);
}

std::vector<ReceiverResidual> MeanResidualByReceiver(const Model& model, int source) {
  std::vector<double> sum(model.Receivers.size(), 0.0);
  std::vector<ReceiverResidual> mean(model.Receivers.size());
  for (const ArrivalFit& fit : model.Fit) {
    if (!fit.Modelled || fit.Receiver < 0 || fit.Receiver >= static_cast<int>(mean.size()))
      continue;
    if (source != kAllSources && fit.Source != source) continue;
    sum[static_cast<std::size_t>(fit.Receiver)] += fit.Observed - fit.Predicted;
    ++mean[static_cast<std::size_t>(fit.Receiver)].Count;
  }
  // Residuals of 2 and −4 at one receiver give Count 2 and Mean −1.
  for (std::size_t r = 0; r < mean.size(); ++r)
    if (mean[r].Count > 0) mean[r].Mean = sum[r] / mean[r].Count;
  return mean;
}

std::vector<int> ArrivalLayers(const Model& model) {
  std::set<int> layers;
  for (const ArrivalFit& fit : model.Fit) layers.insert(fit.Layer);
  return {layers.begin(), layers.end()};
}

}  // namespace stratovel
