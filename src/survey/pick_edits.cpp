/*
 * Keeps the survey as loaded beside parallel arrays of layer, time, offset and deletion mark, and
 * builds a new survey from them on request. Edits write only to the arrays, whose index is the
 * original record number, so nothing is erased from them. RemainingRecords filters by the marks,
 * and Edited derives the geometry on that filtered copy.
 */
#include "survey/pick_edits.h"

#include <cmath>
#include <utility>

#include "survey/travel_time_reader.h"

namespace stratovel {

PickEdits::PickEdits(Survey original) : original_(std::move(original)) {
  const std::size_t records = original_.TimeData.size();
  layers_.resize(records);
  deleted_.assign(records, 0);
  offsets_.resize(records);
  times_ = original_.RawTime;
  // Gives every record a time even when RawTime is shorter; the added ones are 0.
  times_.resize(records, 0.0);
  for (std::size_t i = 0; i < records; ++i) {
    const TTimeRecord& record = original_.TimeData[i];
    layers_[i] = record.LayerAsRead;
    const TCoord& source = original_.SourceXY[static_cast<std::size_t>(record.Source)];
    offsets_[i] =
        std::hypot(original_.ReceiverXY[i].X - source.X, original_.ReceiverXY[i].Y - source.Y);
  }
}

void PickEdits::SetDeleted(std::size_t record, bool deleted) {
  // Setting the same mark twice must not count twice, since RemainingRecords subtracts
  // deletedCount_ from the size.
  if (Deleted(record) == deleted) return;
  deleted_[record] = deleted ? 1 : 0;
  if (deleted)
    ++deletedCount_;
  else
    --deletedCount_;
}

Survey PickEdits::RemainingRecords(std::vector<std::size_t>* recordOf) const {
  Survey survey;
  survey.SourceXY = original_.SourceXY;
  survey.SourceZ = original_.SourceZ;
  survey.ElevationPoints = original_.ElevationPoints;
  survey.KnownDepths = original_.KnownDepths;
  survey.InputPath = original_.InputPath;
  survey.InputDirectory = original_.InputDirectory;
  survey.InputBaseName = original_.InputBaseName;
  const std::size_t remaining = layers_.size() - deletedCount_;
  survey.TimeData.reserve(remaining);
  survey.ReceiverXY.reserve(remaining);
  survey.RawTime.reserve(remaining);
  if (recordOf) {
    recordOf->clear();
    recordOf->reserve(remaining);
  }
  // Optional columns are copied only when they hold one value per record; otherwise they stay
  // empty in the result.
  const bool elevations = original_.ReceiverZ.size() == layers_.size();
  const bool deviations = original_.TimeDeviation.size() == layers_.size();
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    if (deleted_[i]) continue;
    TTimeRecord record = original_.TimeData[i];
    record.LayerAsRead = layers_[i];
    // Truncated toward zero: 2.7 gives layer 2, while LayerAsRead keeps 2.7.
    record.Layer = static_cast<std::int32_t>(std::trunc(layers_[i]));
    record.Time = times_[i];
    survey.TimeData.push_back(record);
    survey.ReceiverXY.push_back(original_.ReceiverXY[i]);
    survey.RawTime.push_back(times_[i]);
    if (elevations) survey.ReceiverZ.push_back(original_.ReceiverZ[i]);
    if (deviations) survey.TimeDeviation.push_back(original_.TimeDeviation[i]);
    if (recordOf) recordOf->push_back(i);
  }
  return survey;
}

Survey PickEdits::Edited() const {
  Survey survey = RemainingRecords();
  DeriveSurveyGeometry(survey, original_.InputPath);
  return survey;
}

}  // namespace stratovel
