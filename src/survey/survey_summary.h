#pragma once
// The summary of a loaded survey shown by the batch tool's --summary and in
// the window: counts, arrivals per layer, extents and the load warnings, one
// item per line, each line ended by LF.

#include <string>

#include "survey/survey.h"
#include "survey/travel_time_reader.h"

namespace stratovel {

std::string SurveySummary(const Survey& survey, const LoadReport& report);

// The load warnings, one per line (empty when there are none).
std::string WarningLines(const LoadReport& report);

}  // namespace stratovel
