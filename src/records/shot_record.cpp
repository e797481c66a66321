/*
 * Computes plan-view distances, signed offsets and pick counts from values the records already
 * hold, changing none of them.
 */
#include "records/shot_record.h"

#include <cmath>

namespace stratovel {

double PlanDistance(const RecordPosition& a, const RecordPosition& b) {
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

bool SamePosition(const RecordPosition& a, const RecordPosition& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

double RecordTrace::Offset() const {
  return PlanDistance(Source, Receiver);
}

double RecordTrace::SignedOffset() const {
  const double dx = Receiver.X - Source.X;
  const double dy = Receiver.Y - Source.Y;
  // y decides only where x is equal: source (0, 10) and receiver (0, 4) give -6.
  const double side = dx != 0.0 ? dx : dy;
  return side < 0.0 ? -Offset() : Offset();
}

std::size_t GatherPicks::PickCount() const {
  std::size_t n = 0;
  for (const auto& pick : PerTrace)
    if (pick) ++n;
  return n;
}

}  // namespace stratovel
