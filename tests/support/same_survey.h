#pragma once
// Bit-for-bit comparison of two surveys (every double by its bits, every
// count and pair, the elevations; not the file name parts), for round-trip
// and undo tests.

#include <string>

#include "survey/survey.h"

namespace stratovel::testing {

// Empty when the surveys are the same; else the first difference found.
std::string SurveyDifference(const Survey& a, const Survey& b);

}  // namespace stratovel::testing
