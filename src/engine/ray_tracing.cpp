/*
 * Cuts the straight line from source to receiver at each integer grid boundary and reports the
 * pieces with their length and cell. Column and row crossings are gathered separately into two
 * parallel arrays, sorted together, and turned round if the line runs towards smaller coordinates.
 * Consecutive points, with the two ends added, then bound the segments.
 */
#include "engine/ray_tracing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/grid.h"
#include "engine/host.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// Integer boundaries a line crosses going from `from` to `to`, in the order
// of travel: Trunc(from) < n <= Trunc(to) ascending, or Trunc(from) down to
// Trunc(to) + 1.
template <typename Visit>
void ForEachBoundary(double from, double to, Visit visit) {
  const auto first = static_cast<std::int64_t>(std::trunc(from));
  const auto last = static_cast<std::int64_t>(std::trunc(to));
  if (from > to) {
    for (std::int64_t n = first; n >= last + 1; --n) visit(static_cast<double>(n));
  } else {
    for (std::int64_t n = first + 1; n <= last; ++n) visit(static_cast<double>(n));
  }
}

std::int64_t TruncDistance(double a, double b) {
  const auto d =
      static_cast<std::int64_t>(std::trunc(a)) - static_cast<std::int64_t>(std::trunc(b));
  return d < 0 ? -d : d;
}

}  // namespace

void TraceRayCells(int gridNX, double su, double sv, double ru, double rv, double numericZero,
                   Host& host, std::vector<TCtverCoord>& segments) {
  const bool vertical = std::fabs(su - ru) <= numericZero;
  double slope = 0.0, intercept = 0.0;
  if (!vertical) {
    slope = (sv - rv) / (su - ru);
    intercept = rv - slope * ru;
  }
  const std::int64_t expected = TruncDistance(su, ru) + TruncDistance(sv, rv);

  std::vector<double> xs, ys;
  xs.reserve(expected);
  ys.reserve(expected);
  if (!vertical) {
    ForEachBoundary(su, ru, [&](double n) {
      xs.push_back(n);
      ys.push_back(slope * n + intercept);
    });
  }
  // Guards the division below: a vertical line has slope 0 here, and a nearly flat one would give
  // an unreliable x.
  const bool flat = vertical || std::fabs(slope) <= numericZero;
  ForEachBoundary(sv, rv, [&](double n) {
    xs.push_back(flat ? su : (n - intercept) / slope);
    ys.push_back(n);
  });

  const auto found = static_cast<std::int64_t>(xs.size());
  if (found != expected) host.ShowError("Chyba: PocetSpoctenych <> PocBun.");

  // The crossings of a vertical line all share x = su, so only y can order them.
  if (vertical) {
    SortByKey(ys, xs);
    if (sv > rv) {
      std::reverse(xs.begin(), xs.end());
      std::reverse(ys.begin(), ys.end());
    }
  } else {
    SortByKey(xs, ys);
    if (su > ru) {
      std::reverse(xs.begin(), xs.end());
      std::reverse(ys.begin(), ys.end());
    }
  }

  // From (0.5, 0.5) to (2.5, 0.5) the crossings x = 1 and 2 give three segments of length 0.5, 1
  // and 0.5 in cells 0, 1 and 2.
  segments.assign(static_cast<std::size_t>(std::max(expected, found) + 1), TCtverCoord{});
  for (std::int64_t i = 0; i <= found; ++i) {
    const double x0 = i == 0 ? su : xs[i - 1];
    const double y0 = i == 0 ? sv : ys[i - 1];
    const double x1 = i == found ? ru : xs[i];
    const double y1 = i == found ? rv : ys[i];
    TCtverCoord& s = segments[i];
    s.X = i == 0 ? su : x1;
    s.Y = i == 0 ? sv : y1;
    s.Length = PointDistance(x0, y0, x1, y1);
    // Segment ends lie on cell borders, where truncation could pick the neighbour; the midpoint
    // falls inside the cell.
    const double umid = (x0 + x1) / 2;
    const double vmid = (y0 + y1) / 2;
    s.Cell = static_cast<double>(gridNX) * std::trunc(vmid) + std::trunc(umid);
  }
}

}  // namespace stratovel
