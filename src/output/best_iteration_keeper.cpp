#include "output/best_iteration_keeper.h"

#include "output/result_table.h"

namespace stratovel {

void BestIterationKeeper::Offer(const Model& model) {
  if (model.RmsHistory.empty()) return;
  if (best_ && !(model.RmsHistory.back() < best_->RmsHistory.back())) return;
  best_ = model;
}

bool BestIterationKeeper::Write(const std::string& path, bool flagColumns) const {
  if (!best_) return false;
  SaveResults(path, *best_, flagColumns);
  return true;
}

}  // namespace stratovel
