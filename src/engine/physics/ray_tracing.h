#pragma once
// Cutting the straight plan-view line from a source to a receiver into
// per-cell segments. All coordinates and lengths are grid-relative grid units.

#include <vector>

namespace stratovel {

class Host;

// One ray segment.
struct TCtverCoord {
  double X = 0.0;  // the source point for the first segment, else the segment's end point
  double Y = 0.0;
  double Length = 0.0;  // length of the segment
  double Cell = 0.0;    // CellNumber (grid.h) of the cell holding the segment's midpoint
};

// Replaces `segments` with K + 1 elements, K = |Trunc(su) - Trunc(ru)| +
// |Trunc(sv) - Trunc(rv)|, holding the segments from the source to the
// receiver in order. The line counts as vertical when |su - ru| <= numericZero;
// a slope within numericZero of 0 places row crossings at the source's x.
// When fewer crossings than K are found (a line counted as vertical whose ends
// lie in different columns), host.ShowError("Chyba: PocetSpoctenych <> PocBun.")
// is called and the remaining elements keep length 0.
void TraceRayCells(int gridNX, double su, double sv, double ru, double rv, double numericZero,
                   Host& host, std::vector<TCtverCoord>& segments);

}  // namespace stratovel
