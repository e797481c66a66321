/*
 * Scores each offered model by the misfit of its latest iteration, keeps a copy of the
 * lowest-scoring one and saves that copy on request.
 */
#include "output/best_iteration_keeper.h"

#include "output/result_table.h"

namespace stratovel {

std::optional<double> IterationMisfitBy(const Model& model, BestIterationMeasure measure) {
  if (model.RmsHistory.empty()) return std::nullopt;
  if (measure != BestIterationMeasure::PrintedRms && !model.MisfitHistory.empty()) {
    const IterationMisfit& misfit = model.MisfitHistory.back();
    const RmsFigure& figure =
        measure == BestIterationMeasure::TabulatedModel ? misfit.Forward : misfit.Refracted;
    // A figure that counts nothing falls through to the last RmsHistory entry, as an empty
    // MisfitHistory does.
    if (figure.Count > 0) return figure.Rms;
  }
  return model.RmsHistory.back();
}

const char* MisfitName(BestIterationMeasure measure) {
  switch (measure) {
    case BestIterationMeasure::TabulatedModel:
      return "tabulated model misfit";
    case BestIterationMeasure::RefractedPicks:
      return "refracted misfit";
    case BestIterationMeasure::PrintedRms:
      break;
  }
  return "RMS";
}

void BestIterationKeeper::Offer(const Model& model) {
  const std::optional<double> misfit = IterationMisfitBy(model, measure_);
  if (!misfit) return;
  // A tie keeps the earlier model and a NaN cannot displace a held one: with 2.0 held, 2.0 is
  // turned away and 1.9 taken.
  if (best_ && !(*misfit < rms_)) return;
  best_ = model;
  rms_ = *misfit;
}

bool BestIterationKeeper::Write(const std::string& path, bool flagColumns) const {
  // False tells the caller that no model was kept and SaveResults was not called.
  if (!best_) return false;
  SaveResults(path, *best_, flagColumns);
  return true;
}

}  // namespace stratovel
