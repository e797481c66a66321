#include "engine/physics/ray_tracing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "common/host.h"
#include "engine/physics/grid.h"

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

struct Crossing {
  double X;
  double Y;
};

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

  // Column and row crossings, each list in the order of travel.
  thread_local std::vector<Crossing> columns, rows, crossings;
  columns.clear();
  rows.clear();
  if (!vertical) {
    ForEachBoundary(su, ru, [&](double n) { columns.push_back({n, slope * n + intercept}); });
  }
  const bool flat = vertical || std::fabs(slope) <= numericZero;
  ForEachBoundary(sv, rv, [&](double n) {
    rows.push_back({flat ? su : (n - intercept) / slope, n});
  });

  const auto found = static_cast<std::int64_t>(columns.size() + rows.size());
  if (found != expected) host.ShowError("Chyba: PocetSpoctenych <> PocBun.");

  // Along a line x changes monotonically in both lists, so merging them by x
  // orders the crossings as sorting by x (by y for a vertical line, whose
  // rows are already in order) and reversing for a line running to -x does;
  // crossings with equal keys are the same point and may come in either order.
  crossings.clear();
  const bool leftward = su > ru;
  std::merge(columns.begin(), columns.end(), rows.begin(), rows.end(),
             std::back_inserter(crossings), [leftward](const Crossing& a, const Crossing& b) {
               return leftward ? a.X > b.X : a.X < b.X;
             });

  segments.assign(static_cast<std::size_t>(std::max(expected, found) + 1), TCtverCoord{});
  for (std::int64_t i = 0; i <= found; ++i) {
    const Crossing from = i == 0 ? Crossing{su, sv} : crossings[i - 1];
    const Crossing to = i == found ? Crossing{ru, rv} : crossings[i];
    TCtverCoord& s = segments[i];
    s.X = i == 0 ? su : to.X;
    s.Y = i == 0 ? sv : to.Y;
    s.Length = PointDistance(from.X, from.Y, to.X, to.Y);
    const double umid = (from.X + to.X) / 2;
    const double vmid = (from.Y + to.Y) / 2;
    s.Cell = CellNumber(gridNX, std::trunc(umid), std::trunc(vmid));
  }
}

}  // namespace stratovel
