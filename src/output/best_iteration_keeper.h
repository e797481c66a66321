#pragma once
// Keeps the completed iteration of a run with the lowest misfit, so that its
// result table can be written after the run: with a misfit that does not
// fall steadily, the last iteration need not be the best one.

#include <optional>
#include <string>

#include "survey/model.h"

namespace stratovel {

class BestIterationKeeper {
 public:
  // Offers a completed iteration (its misfit: the last entry of RmsHistory,
  // file time units). It is kept when no iteration is kept yet or its misfit
  // is lower than the kept one's; of equal misfits the earlier iteration
  // stays. A model without a misfit is ignored.
  void Offer(const Model& model);

  bool HasIteration() const { return best_.has_value(); }
  // The kept iteration's number (from 1) and misfit; 0 when none is kept.
  int Iteration() const { return best_ ? best_->IterationNo : 0; }
  double Rms() const { return best_ ? best_->RmsHistory.back() : 0.0; }
  // The kept iteration's model, or nullptr.
  const Model* Best() const { return best_ ? &*best_ : nullptr; }

  // Writes the kept iteration's result table to path (with the flag columns
  // when asked, result_table.h); false (and nothing written) when no
  // iteration is kept. Throws InputOutputError naming the file when it
  // cannot be written.
  bool Write(const std::string& path, bool flagColumns = false) const;

 private:
  std::optional<Model> best_;
};

}  // namespace stratovel
