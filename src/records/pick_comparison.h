#pragma once
// How close one set of picks comes to another (automatic picks against a
// person's, say), pick by pick: picks are paired by their source and
// receiver positions in plan view (x and y equal to 1e-6 of the file
// unit), times in milliseconds.

#include <cstddef>

#include "survey/survey.h"

namespace stratovel {

struct PickComparison {
  std::size_t ReferencePicks = 0;  // picks of the reference
  std::size_t Paired = 0;          // reference picks that the candidate also has
  std::size_t Missing = 0;         // reference picks the candidate lacks
  std::size_t Extra = 0;           // candidate picks the reference lacks
  std::size_t Within1Ms = 0;       // paired with |candidate - reference| <= 1 ms
  std::size_t Within2Ms = 0;
  double MedianAbsoluteMs = 0.0;  // of the paired differences; 0 when none
  double MedianSignedMs = 0.0;    // candidate - reference
};

PickComparison ComparePicks(const Survey& candidate, const Survey& reference);

}  // namespace stratovel
