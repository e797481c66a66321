/*
 * Turns arrivals, source-receiver pairs, known velocities and known depths into one sparse system
 * of equations for layer thicknesses and cell slownesses. The constructor does the costly work
 * once: it resolves the ray ends, counts the equations and traces the refracted rays into a layout
 * whose delay coefficients are still 0. Build hands that layout over, or traces it again for a
 * further system, and then writes the delays and data for the given velocity grid. LayOut and
 * UpdateDelays must keep the same row order: arrivals, pairs, known velocities, known depths. A
 * layout id shows whether a system already has this builder's layout.
 */
#include "engine/physics/linear_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/text_to_number.h"
#include "engine/physics/delay_coefficient.h"
#include "engine/physics/ray_tracing.h"
#include "survey/known_velocity_row.h"

namespace stratovel {
namespace {

constexpr std::int64_t kMaxIndex = std::numeric_limits<std::int32_t>::max();

// Callers sum in 64 bits, so a count that is too large is caught here and not lost in the cast to
// int.
std::int64_t CheckedCount(std::int64_t count, const char* what) {
  if (count > kMaxIndex)
    throw ArithmeticError(std::string("Overflow: the system has too many ") + what + ".");
  return count;
}

std::int64_t TruncDistance(double a, double b) {
  return std::llabs(static_cast<std::int64_t>(std::trunc(a)) -
                    static_cast<std::int64_t>(std::trunc(b)));
}

using PathEntry = std::pair<std::int32_t, double>;  // cell, length

// Of adjacent entries in the same cell only the last stays.
void KeepLastOfEqualNeighbours(std::vector<PathEntry>& path) {
  // Compacts in place: kept never passes k, so no entry is overwritten before it is read. Cells 5,
  // 5, 7 with lengths 0.2, 0.3, 1.0 become 5 with 0.3 and 7 with 1.0.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k + 1 < path.size() && path[k + 1].first == path[k].first) continue;
    path[kept++] = path[k];
  }
  path.resize(kept);
}

bool CellsAscending(const std::vector<PathEntry>& path) {
  return std::is_sorted(path.begin(), path.end(),
                        [](const PathEntry& a, const PathEntry& b) { return a.first < b.first; });
}

// A straight line visits the cells of one row in one run, monotone in x, and
// the rows in monotone order: turning the runs and their order round sorts
// the cells without a general sort in almost every case.
void SortRunsByRow(std::vector<PathEntry>& path, int gridNX) {
  // Puts the rows in ascending order; the loop then turns each row's run if it descends. With
  // gridNX 10 the path 13, 12, 22, 21 needs no turn here, and its two runs become 12, 13 and 21,
  // 22.
  if (path.size() > 1 && path.front().first > path.back().first)
    std::reverse(path.begin(), path.end());
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = start + 1;
    while (end < path.size() && path[end].first / gridNX == path[start].first / gridNX) ++end;
    if (path[start].first > path[end - 1].first)
      std::reverse(path.begin() + static_cast<std::ptrdiff_t>(start),
                   path.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
}

// The segments longer than numericZero, one per cell (the last along the ray
// wins, as a later write of the same coefficient would), cells ascending.
void CollectPath(const std::vector<TCtverCoord>& segments, double numericZero, int cellCount,
                 int gridNX, std::vector<PathEntry>& path, std::vector<PathEntry>& alongRay) {
  alongRay.clear();
  for (const TCtverCoord& s : segments) {
    // The negated comparison also drops a NaN length. The separate test for 0 holds even for a
    // negative numericZero, because UpdateDelays counts on path entries that are not 0.
    if (s.Length == 0.0 || !(s.Length > numericZero)) continue;
    // Cell is a floating-point number, so its range is tested before the cast, which is undefined
    // for values that do not fit; NaN fails the test too.
    if (!(s.Cell >= 0.0 && s.Cell < cellCount)) continue;
    alongRay.emplace_back(static_cast<std::int32_t>(s.Cell), s.Length);
  }
  KeepLastOfEqualNeighbours(alongRay);
  // Works on a copy, because the fallback below needs the order along the ray once more.
  path = alongRay;
  // Equal neighbours are gone by now, so ascending order also means that each cell occurs once.
  if (CellsAscending(path)) return;
  SortRunsByRow(path, gridNX);
  if (CellsAscending(path)) return;
  // Starts again from the ray order, which the reversals may have destroyed. The stable sort keeps
  // repeated cells in that order, so the last of them is still the last along the ray.
  path = alongRay;
  std::stable_sort(path.begin(), path.end(),
                   [](const PathEntry& a, const PathEntry& b) { return a.first < b.first; });
  KeepLastOfEqualNeighbours(path);
}

// The counter is atomic, so builders made on different threads also get different ids.
std::uint64_t NextLayoutId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Swallows the messages of a repeated tracing.
class SilentHost : public Host {
 public:
  void SetStatusText(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

}  // namespace

UnknownLayout LayoutFor(const RunGeometry& geometry) {
  return UnknownLayout(geometry.LayerCount, geometry.SourceCount, geometry.ReceiverCount,
                       geometry.CellCount(), geometry.SourceTies);
}

// The order of the steps matters: pairs are filtered and known depths collected before the
// equations are counted, and LayOut runs last because it reads the arrivals, ray ends, known rows
// and path bound set up before it.
SystemBuilder::SystemBuilder(const RunGeometry& geometry, const Settings& settings,
                             const std::vector<KnownVelocityRow>& knownRows, Host& host)
    : layerCount_(geometry.LayerCount),
      gridNX_(geometry.GridNX),
      unknowns_(LayoutFor(geometry)),
      numericZero_(settings.NumericZero),
      physical_(settings.LayerEquations == LayerEquationKind::Physical),
      id_(NextLayoutId()),
      pairs_(geometry.SourceReceiverPairs) {
  // A source tied to the receiver it stands on has that receiver's unknowns:
  // its pair equation would say 0 = 0.
  std::erase_if(pairs_, [this](const TOdpRecord& pair) {
    return unknowns_.TiedReceiver(pair.Source) == pair.Receiver;
  });
  ConstrainKnownDepths(geometry, settings, host);
  // Deviations are taken only when there is exactly one per arrival; otherwise the vector stays
  // empty and no arrival gets a deviation of its own.
  if (geometry.TimeDeviation.size() == static_cast<std::size_t>(geometry.ArrivalCount))
    arrivalDeviation_ = geometry.TimeDeviation;
  equationCount_ = static_cast<int>(CheckedCount(static_cast<std::int64_t>(geometry.ArrivalCount) +
                                                     PairEquationCount() +
                                                     static_cast<std::int64_t>(knownRows.size()) +
                                                     static_cast<std::int64_t>(knownDepths_.size()),
                                                 "equations"));

  // Arrivals and the ends of their rays.
  auto cellIndex = [&](const TCoord& scaled) {
    const CellIndex c = geometry.CellOf(scaled);
    return static_cast<std::int32_t>(geometry.CellNumberOf(c));
  };
  arrivals_.resize(geometry.ArrivalCount);
  rays_.resize(geometry.ArrivalCount);
  for (int k = 0; k < geometry.ArrivalCount; ++k) {
    const TTimeRecord& record = geometry.TimeData[k];
    Arrival& a = arrivals_[k];
    a.Source = record.Source;
    a.Receiver = record.Receiver;
    // A layer number beyond the model is treated as the deepest layer, which keeps the plane
    // indices derived from it in range. With 3 layers, 5 becomes 3.
    a.Layer = std::clamp(record.Layer, 0, layerCount_);
    a.Time = record.Time;
    const int tie = unknowns_.TiedReceiver(a.Source);
    // An untied source keeps the default SourceBlock. A source tied to receiver 3 gives TiedBelow
    // for an arrival at receiver 7, Shared at 3 and TiedAbove at 1.
    if (tie >= 0)
      a.Order = tie == a.Receiver  ? Arrival::Ends::Shared
                : tie < a.Receiver ? Arrival::Ends::TiedBelow
                                   : Arrival::Ends::TiedAbove;
    const TCoord& source = geometry.SourceGrid[static_cast<std::size_t>(a.Source)];
    // The position comes from the receiver's first record, so all arrivals at one receiver share
    // the same ray end.
    const TCoord& receiver = geometry.ReceiverGrid[static_cast<std::size_t>(record.FirstRecord)];
    a.SourceCell = cellIndex(source);
    a.ReceiverCell = cellIndex(receiver);
    RayEnds& ray = rays_[k];
    ray.SourceU = geometry.RelativeX(source.X);
    ray.SourceV = geometry.RelativeY(source.Y);
    ray.ReceiverU = geometry.RelativeX(receiver.X);
    ray.ReceiverV = geometry.RelativeY(receiver.Y);
    // A ray enters at most one new cell per grid line crossed, plus the one it starts in. From
    // (0.5, 0.5) to (3.2, 1.7) that is 3 + 1 + 1 = 5 cells, and for layer 3 with its two planes 10
    // entries. The physical equations use one plane only, so for them the bound is generous.
    if (a.Layer >= 2)
      pathBound_ += (a.Layer - 1) * (TruncDistance(ray.SourceU, ray.ReceiverU) +
                                     TruncDistance(ray.SourceV, ray.ReceiverV) + 1);
  }

  // Known velocities: positions and layers first, then the velocities.
  known_.resize(knownRows.size());
  for (std::size_t k = 0; k < knownRows.size(); ++k) {
    const double layer = std::trunc(TextToDouble(knownRows[k].Layer));
    const double u = TextToDouble(knownRows[k].X) / geometry.GridSpacing - geometry.GridXMin;
    const double v = TextToDouble(knownRows[k].Y) / geometry.GridSpacing - geometry.GridYMin;
    // Rounding down, not towards zero, puts -0.3 in cell -1 and so outside the grid; truncation
    // would move it into cell 0.
    const double ix = std::floor(u), iy = std::floor(v);
    // The checks are made on doubles before the casts below, and a NaN position counts as outside.
    const bool inside = ix >= 0.0 && ix < geometry.GridNX && iy >= 0.0 && iy < geometry.GridNY;
    const bool validLayer = layer >= 2.0 && layer <= layerCount_;
    if (inside && validLayer) {
      // Slowness unknowns begin with layer 2, which has plane 0.
      const int plane = static_cast<int>(layer) - 2;
      known_[k].Unknown = unknowns_.CellSlowness(
          plane, geometry.CellNumberOf(static_cast<int>(ix), static_cast<int>(iy)));
    } else {
      ignoredRows_.push_back(static_cast<int>(k) + 1);
    }
  }
  // Every row's velocity is converted, also that of an ignored row, so a bad text or a 0 there
  // still throws.
  for (std::size_t k = 0; k < knownRows.size(); ++k) {
    const double velocity = TextToDouble(knownRows[k].Velocity);
    if (velocity == 0.0)
      throw ArithmeticError("Division by zero: the known velocity in row " + std::to_string(k + 1) +
                            " is 0.");
    const double slowness = 1.0 / velocity;
    // A velocity as small as 1e-310 passes the test for 0, but its reciprocal is beyond the range
    // of double.
    if (!std::isfinite(slowness))
      throw ArithmeticError("Overflow: 1 / the known velocity in row " + std::to_string(k + 1) +
                            ".");
    // An ignored row's equation has no entry: with its slowness as data it
    // would add a residual that no model can reduce to every misfit.
    known_[k].Data = known_[k].Unknown >= 0 ? slowness : 0.0;
  }
  if (!ignoredRows_.empty()) {
    std::string message =
        "Known velocities ignored (position outside the grid or layer not in 2.." +
        std::to_string(layerCount_) + "), rows:";
    for (std::size_t k = 0; k < ignoredRows_.size(); ++k)
      message += (k == 0 ? " " : ", ") + std::to_string(ignoredRows_[k]);
    host.ShowError(message);
  }
  LayOut(layout_, host);
}

void SystemBuilder::ConstrainKnownDepths(const RunGeometry& geometry, const Settings& settings,
                                         Host& host) {
  // Without known depths the station list is not needed.
  if (geometry.KnownDepths.empty()) return;
  // The stations that own thickness unknowns: receivers at their first
  // record, and the sources not tied to one.
  struct Station {
    TCoord At;
    bool Source = false;
    int Index = 0;
  };
  std::vector<Station> stations;
  std::vector<char> placed(static_cast<std::size_t>(geometry.ReceiverCount), 0);
  for (const TTimeRecord& record : geometry.TimeData) {
    const auto r = static_cast<std::size_t>(record.Receiver);
    // A negative receiver number becomes a huge unsigned value, so the one comparison covers both
    // ends of the range. Later records of a receiver already placed are skipped.
    if (r >= placed.size() || placed[r]) continue;
    placed[r] = 1;
    stations.push_back({geometry.ReceiverGrid[static_cast<std::size_t>(record.FirstRecord)], false,
                        record.Receiver});
  }
  // A tied source shares its receiver's thickness unknowns; listing it too would constrain the
  // same unknowns twice.
  for (int s = 0; s < geometry.SourceCount; ++s)
    if (unknowns_.TiedReceiver(s) < 0)
      stations.push_back({geometry.SourceGrid[static_cast<std::size_t>(s)], true, s});

  const double spread = settings.DepthUncertainty;
  for (std::size_t k = 0; k < geometry.KnownDepths.size(); ++k) {
    const KnownDepth& known = geometry.KnownDepths[k];
    // If the count has not grown by the end of the pass, this depth reached no station and is
    // reported as ignored.
    const std::size_t before = knownDepths_.size();
    if (known.Layer >= 2 && known.Layer <= layerCount_) {
      for (const Station& station : stations) {
        const double r = PointDistance(known.X, known.Y, station.At.X, station.At.Y);
        // Written as a negation so that a NaN distance is skipped as well.
        if (!(r <= kKnownDepthReach)) continue;
        KnownDepthEquation equation;
        // The top of a layer lies below all planes above it: layer 4 sums the thicknesses of
        // planes 0, 1 and 2.
        for (int j = 0; j + 2 <= known.Layer; ++j)
          equation.Unknowns.push_back(station.Source
                                          ? unknowns_.SourceThickness(j, station.Index)
                                          : unknowns_.ReceiverThickness(j, station.Index));
        equation.Data = known.Depth;
        // The two uncertainties add as squares. A deviation of 0.3, a spread of 0.2 and a distance
        // of 2 give sqrt(0.09 + 0.16) = 0.5.
        equation.Deviation = std::hypot(known.Deviation, spread * r);
        knownDepths_.push_back(std::move(equation));
      }
    }
    if (knownDepths_.size() == before) ignoredDepths_.push_back(static_cast<int>(k) + 1);
  }
  if (!ignoredDepths_.empty()) {
    std::string message = "Known depths ignored (layer not in 2.." + std::to_string(layerCount_) +
                          ", or no source or receiver within " + FormatReal(kKnownDepthReach) +
                          " grid spacings), rows:";
    for (std::size_t k = 0; k < ignoredDepths_.size(); ++k)
      message += (k == 0 ? " " : ", ") + std::to_string(ignoredDepths_[k]);
    host.ShowError(message);
  }
}

std::vector<double> SystemBuilder::DelayTable(const Grid3& velocity) const {
  const int planes = unknowns_.Planes();
  const int cellCount = unknowns_.Cells();
  const int nx = velocity.NX(), ny = velocity.NY();
  const int refractors = physical_ ? planes : 1;
  std::vector<double> table(
      static_cast<std::size_t>(refractors) * static_cast<std::size_t>(planes) * cellCount, 0.0);
  // The equations of earlier versions use the next plane's velocity whatever
  // the refractor, so one refractor column serves them all.
  for (int k = 0; k < refractors; ++k) {
    for (int j = 0; j < planes; ++j) {
      // Planes below the refractor are not crossed on the way to it. Their entries stay 0 and are
      // not read, since UpdateDelays asks only for planes up to the refractor index.
      if (physical_ && j > k) break;
      for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix) {
          // Refractor index k stands for velocity plane k + 1, so an arrival of layer 3 with index
          // 1 is refracted at velocity plane 2.
          const double d = physical_
                               ? HeadWaveDelay(velocity.At(j, ix, iy), velocity.At(k + 1, ix, iy))
                               : EarlierDelay(velocity.At(j, ix, iy), velocity.At(j + 1, ix, iy));
          if (!std::isfinite(d))
            throw ArithmeticError("Overflow: delay coefficient at cell (" + std::to_string(ix) +
                                  ", " + std::to_string(iy) + ").");
          // With 2 planes and 100 cells, refractor 1, plane 0, cell 7 lands at (1 * 2 + 0) * 100 +
          // 7 = 207. DelayAt must use the same formula.
          table[(static_cast<std::size_t>(k) * planes + j) * cellCount +
                static_cast<std::size_t>(CellNumber(nx, ix, iy))] = d;
        }
    }
  }
  return table;
}

double SystemBuilder::DelayAt(const std::vector<double>& table, int plane, int refractor,
                              std::int32_t cell) const {
  const int k = physical_ ? refractor : 0;
  return table[(static_cast<std::size_t>(k) * unknowns_.Planes() + plane) * unknowns_.Cells() +
               static_cast<std::size_t>(cell)];
}

void SystemBuilder::LayOut(SparseSystem& out, Host& host) const {
  const int planes = unknowns_.Planes();
  const int arrivalCount = static_cast<int>(arrivals_.size());
  // Serves only to reserve memory, so it may be too large. A pair needs 2 * planes entries under
  // either kind of equation, whether in one row or spread over several.
  std::int64_t bound = pathBound_ + static_cast<std::int64_t>(pairs_.size()) * 2 * planes +
                       static_cast<std::int64_t>(known_.size());
  for (const Arrival& a : arrivals_) bound += a.ThicknessEntries();
  for (const KnownDepthEquation& known : knownDepths_)
    bound += static_cast<std::int64_t>(known.Unknowns.size());

  out = SparseSystem{};
  out.UnknownCount = unknowns_.UnknownCount();
  out.EquationCount = equationCount_;
  out.ThicknessCount = unknowns_.ThicknessCount();
  out.ArrivalCount = arrivalCount;
  out.SourceCount = unknowns_.Sources();
  out.ReceiverCount = unknowns_.Receivers();
  out.LayerCount = layerCount_;
  // Each row pushes its own start below, so an element already present would shift all rows.
  out.RowStart.clear();
  out.RowStart.reserve(static_cast<std::size_t>(equationCount_) + 1);
  out.Column.reserve(static_cast<std::size_t>(bound));
  out.Value.reserve(static_cast<std::size_t>(bound));
  out.Data.assign(static_cast<std::size_t>(equationCount_), 0.0);
  // Appends to the row whose start was pushed last.
  auto put = [&](int unknown, double value) {
    out.Column.push_back(unknown);
    out.Value.push_back(value);
  };

  std::vector<TCtverCoord> segments;
  std::vector<PathEntry> path, alongRay;
  for (int k = 0; k < arrivalCount; ++k) {
    const Arrival& a = arrivals_[k];
    // Pushed before the layer test, so an arrival without a refracted ray keeps an empty row and
    // row k remains arrival k.
    out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
    if (a.Layer < 2) continue;
    const RayEnds& ray = rays_[k];
    TraceRayCells(gridNX_, ray.SourceU, ray.SourceV, ray.ReceiverU, ray.ReceiverV, numericZero_,
                  host, segments);
    CollectPath(segments, numericZero_, unknowns_.Cells(), gridNX_, path, alongRay);
    const int used = a.Layer - 1;  // planes 0..L-2
    const std::size_t first = out.Column.size();
    // Reserves the thickness entries first, because tied stations interleave and are filled by
    // position. For layer 3, an untied source takes places 0 and 1 and the receiver 2 and 3; with
    // TiedBelow the source takes 0 and 2, the receiver 1 and 3.
    for (int e = 0; e < a.ThicknessEntries(); ++e) put(0, 0.0);
    for (int j = 0; j < used; ++j) {
      // For a Shared arrival this and the next assignment hit the same place with the same
      // unknown.
      out.Column[first + static_cast<std::size_t>(a.SourceEntry(j))] =
          unknowns_.SourceThickness(j, a.Source);
      out.Column[first + static_cast<std::size_t>(a.ReceiverEntry(j))] =
          unknowns_.ReceiverThickness(j, a.Receiver);
    }
    // The refractor's own slowness always; with the earlier equations also
    // every plane above it.
    for (int j = physical_ ? used - 1 : 0; j < used; ++j)
      for (const auto& [cell, length] : path) put(unknowns_.CellSlowness(j, cell), length);
  }
  for (const TOdpRecord& pair : pairs_) {
    if (physical_) {
      for (int j = 0; j < planes; ++j) {
        out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
        put(unknowns_.SourceThickness(j, pair.Source), 1.0);
        put(unknowns_.ReceiverThickness(j, pair.Receiver), -1.0);
      }
      continue;
    }
    out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
    for (int j = 0; j < planes; ++j) put(unknowns_.SourceThickness(j, pair.Source), 1.0);
    for (int j = 0; j < planes; ++j) put(unknowns_.ReceiverThickness(j, pair.Receiver), -1.0);
  }
  for (const KnownEquation& known : known_) {
    // An ignored row gets its start too and stays as an empty equation, as equationCount_ includes
    // it.
    out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
    if (known.Unknown >= 0) put(known.Unknown, 1.0);
  }
  for (const KnownDepthEquation& known : knownDepths_) {
    out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
    for (std::int32_t unknown : known.Unknowns) put(unknown, 1.0);
  }
  // Closes the last row, so that row k always runs from RowStart[k] to RowStart[k + 1].
  out.RowStart.push_back(static_cast<std::int64_t>(out.Column.size()));
  out.PriorEquationCount = static_cast<int>(knownDepths_.size());
  // Deviation stays untouched when nothing supplies one. Otherwise rows without a deviation of
  // their own hold 0, and the known depths fill the end: with 10 equations and 2 depths, rows 8
  // and 9.
  if (!arrivalDeviation_.empty() || !knownDepths_.empty()) {
    out.Deviation.assign(static_cast<std::size_t>(equationCount_), 0.0);
    std::copy(arrivalDeviation_.begin(), arrivalDeviation_.end(), out.Deviation.begin());
    for (std::size_t k = 0; k < knownDepths_.size(); ++k)
      out.Deviation[static_cast<std::size_t>(equationCount_) - knownDepths_.size() + k] =
          knownDepths_[k].Deviation;
  }
  out.LayoutId = id_;
}

// Needs a system laid out by this builder: it writes by position and changes only thickness
// coefficients and data, leaving columns, row starts and path lengths alone.
void SystemBuilder::UpdateDelays(const Grid3& velocity, SparseSystem& out) const {
  // Computed before anything is written, so an overflow leaves the coefficients in out as they
  // were.
  const std::vector<double> delay = DelayTable(velocity);
  const int arrivalCount = static_cast<int>(arrivals_.size());
  for (int k = 0; k < arrivalCount; ++k) {
    const Arrival& a = arrivals_[k];
    if (a.Layer < 2) {
      out.Data[k] = 0.0;
      continue;
    }
    const int used = a.Layer - 1;
    // The thickness entries stand first in the row; entries beyond their number are path lengths.
    const std::int64_t start = out.RowStart[k];
    // path lengths are never 0
    bool nonZero = out.RowStart[k + 1] - start > a.ThicknessEntries();
    for (int j = 0; j < used; ++j) {
      const double source = DelayAt(delay, j, used - 1, a.SourceCell);
      const double receiver = DelayAt(delay, j, used - 1, a.ReceiverCell);
      if (a.Order == Arrival::Ends::Shared) {
        // Both ends' delays on the one thickness of the tied station.
        out.Value[start + j] = source + receiver;
      } else {
        out.Value[start + a.SourceEntry(j)] = source;
        out.Value[start + a.ReceiverEntry(j)] = receiver;
      }
      nonZero = nonZero || source != 0.0 || receiver != 0.0;
    }
    // With all coefficients 0 no model could explain the time, so it is replaced by 0 and adds no
    // constant residual.
    out.Data[k] = nonZero ? a.Time : 0.0;
  }
  // From here the rows are counted on in the order in which LayOut wrote them.
  int row = arrivalCount;
  for (std::int64_t u = 0; u < PairEquationCount(); ++u) out.Data[row++] = 0.0;
  for (const KnownEquation& known : known_) out.Data[row++] = known.Data;
  for (const KnownDepthEquation& known : knownDepths_) out.Data[row++] = known.Data;
}

// Must match the number of rows LayOut writes per pair: with 3 planes, 5 pairs give 15 physical
// equations, otherwise 5.
std::int64_t SystemBuilder::PairEquationCount() const {
  const auto pairs = static_cast<std::int64_t>(pairs_.size());
  return physical_ ? pairs * unknowns_.Planes() : pairs;
}

void SystemBuilder::Build(const Grid3& velocity, SparseSystem& out) const {
  // The cell count alone is not enough, since cell numbers depend on the width: a 20 x 5 grid has
  // as many cells as a 10 x 10 one but numbers them differently.
  if (velocity.Layers() < layerCount_ || velocity.NX() * velocity.NY() != unknowns_.Cells() ||
      velocity.NX() != gridNX_)
    throw std::invalid_argument("SystemBuilder::Build: velocity grid of the wrong shape.");
  if (out.LayoutId != id_) {
    // Although Build is const, the first call changes layout_ and layoutTaken_, so calls on one
    // builder must follow one another.
    if (!layoutTaken_) {
      out = std::move(layout_);
      // Gives the moved-from member a defined, empty state.
      layout_ = SparseSystem{};
      layoutTaken_ = true;
    } else {
      // Another system: trace again; the messages of the rays were shown.
      SilentHost silent;
      LayOut(out, silent);
    }
  }
  UpdateDelays(velocity, out);
}

}  // namespace stratovel
