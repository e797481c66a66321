#pragma once
// The picks of a loaded survey as the user edits them. Every arrival record
// of the survey as loaded keeps its index; an edit changes its layer or
// marks it deleted (a deleted pick can be restored) or gives it another
// arrival time (in the unit the survey holds times: ms for a .sgt file). The edited survey is
// the one a travel-time file of the remaining picks gives: the sources
// stay (also one whose picks are all deleted), the remaining records keep
// their order, and everything derived is derived again.

#include <cstdint>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

class PickEdits {
 public:
  PickEdits() = default;
  explicit PickEdits(Survey original);

  const Survey& Original() const { return original_; }
  std::size_t Size() const { return layers_.size(); }

  // The layer number as a file would hold it (LayerAsRead).
  double Layer(std::size_t record) const { return layers_[record]; }
  bool Deleted(std::size_t record) const { return deleted_[record] != 0; }
  // The arrival time as edited (the time as read until it is changed).
  double Time(std::size_t record) const { return times_[record]; }
  const std::vector<double>& Times() const { return times_; }
  std::size_t DeletedCount() const { return deletedCount_; }
  // Plan-view source-receiver distance of each record.
  const std::vector<double>& Offsets() const { return offsets_; }

  void SetLayer(std::size_t record, double layer) { layers_[record] = layer; }
  void SetDeleted(std::size_t record, bool deleted);
  // Any finite time; the window refuses one of 0 or less before it gets here.
  void SetTime(std::size_t record, double time) { times_[record] = time; }

  // The remaining picks with their layers and without derived fields:
  // enough for the layer assignment. recordOf[k] is the original index of
  // record k.
  Survey RemainingRecords(std::vector<std::size_t>* recordOf = nullptr) const;

  // The edited survey, derived as a load would (DeriveSurveyGeometry).
  // Throws InputOutputError when no pick remains.
  Survey Edited() const;

 private:
  Survey original_;
  std::vector<double> layers_;
  std::vector<double> times_;
  std::vector<std::uint8_t> deleted_;
  std::vector<double> offsets_;
  std::size_t deletedCount_ = 0;
};

}  // namespace stratovel
