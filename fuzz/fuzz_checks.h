#pragma once
// What every survey a reader returns must hold, for the fuzz targets: each
// record points at a valid source and receiver, every number is finite, the
// layer count lies in 1..100, and each warning counts at least one record.

#include <cmath>

#include "survey/load_checks.h"
#include "survey/survey.h"

namespace stratovel::fuzz {

inline void CheckSurvey(const Survey& survey, const LoadReport& report) {
  if (survey.LayerCount > kMaxLayerNumber) __builtin_trap();
  if (survey.TimeData.size() != survey.ReceiverXY.size()) __builtin_trap();
  for (const TTimeRecord& record : survey.TimeData) {
    if (record.Source < 0 || record.Source >= survey.SourceCount) __builtin_trap();
    if (record.Receiver < 0 || record.Receiver >= survey.ReceiverCount) __builtin_trap();
    if (!std::isfinite(record.Time)) __builtin_trap();
  }
  for (const TCoord& point : survey.SourceXY)
    if (!std::isfinite(point.X) || !std::isfinite(point.Y)) __builtin_trap();
  for (const TCoord& point : survey.ReceiverXY)
    if (!std::isfinite(point.X) || !std::isfinite(point.Y)) __builtin_trap();
  for (const LoadWarning& warning : report.Warnings)
    if (warning.Count < 1) __builtin_trap();
}

}  // namespace stratovel::fuzz
