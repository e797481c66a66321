#include "records/shot_record.h"

#include <cmath>

namespace stratovel {

double RecordTrace::Offset() const {
  return std::hypot(Receiver.X - Source.X, Receiver.Y - Source.Y);
}

double RecordTrace::SignedOffset() const {
  const double dx = Receiver.X - Source.X;
  const double dy = Receiver.Y - Source.Y;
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
