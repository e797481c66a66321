#pragma once
// Keeps the completed iteration of a run with the lowest misfit, so that its
// result table can be written after the run: with a misfit that does not
// fall steadily, the last iteration need not be the best one. Which misfit
// decides is the run's BestIterationBy (settings.h): by default the misfit
// of the model as tabulated, the one a user of the table gets.

#include <optional>
#include <string>

#include "survey/model.h"
#include "survey/settings.h"

namespace stratovel {

// The model's misfit of its last iteration by that measure, file time
// units: MisfitHistory's tabulated-model or refracted figure, or the printed
// RmsHistory figure (also where the model has no MisfitHistory entry or
// that figure covers no pick). Nothing for a model without a misfit.
std::optional<double> IterationMisfitBy(const Model& model, BestIterationMeasure measure);

// "tabulated model misfit", "refracted misfit", "RMS": how the messages name
// the measure.
const char* MisfitName(BestIterationMeasure measure);

class BestIterationKeeper {
 public:
  explicit BestIterationKeeper(BestIterationMeasure measure = BestIterationMeasure::PrintedRms)
      : measure_(measure) {}

  // Offers a completed iteration. It is kept when no iteration is kept yet
  // or its misfit (IterationMisfitBy) is lower than the kept one's; of equal
  // misfits the earlier iteration stays. A model without a misfit is
  // ignored.
  void Offer(const Model& model);

  BestIterationMeasure Measure() const { return measure_; }
  bool HasIteration() const { return best_.has_value(); }
  // The kept iteration's number (from 1) and its misfit by Measure(); 0
  // when none is kept.
  int Iteration() const { return best_ ? best_->IterationNo : 0; }
  double Rms() const { return best_ ? rms_ : 0.0; }
  // The kept iteration's model, or nullptr.
  const Model* Best() const { return best_ ? &*best_ : nullptr; }

  // Writes the kept iteration's result table to path (with the flag columns
  // when asked, result_table.h); false (and nothing written) when no
  // iteration is kept. Throws InputOutputError naming the file when it
  // cannot be written.
  bool Write(const std::string& path, bool flagColumns = false) const;

 private:
  BestIterationMeasure measure_;
  std::optional<Model> best_;
  double rms_ = 0.0;
};

}  // namespace stratovel
