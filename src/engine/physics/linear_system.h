#pragma once
// The linearised delay-time system G·m = d of one iteration (unknown layout
// in unknown_layout.h). Lengths, thicknesses and times are in grid units,
// slownesses and velocities in file units.
//
// For an arrival i of layer L (s its source, r its distinct receiver), for
// each plane j = 0..L-2, with the equations as in earlier versions:
//   source delay   (1/vu)·sqrt(1 - (vu/vl)²) at the source cell, vu, vl the
//                  velocities of planes j and j+1 (0 when vu == 0 or
//                  |vl| <= |vu|; signed values);
//   receiver delay the same at the receiver cell;
//   path           the length of every ray segment longer than NumericZero in
//                  the slowness of plane j+1 of the segment's cell (a later
//                  segment in the same cell replaces an earlier one).
// With the physical equations (a head wave along the top of plane L-1):
//   source delay   sqrt(1/vj² - 1/vr²) at the source cell, vj, vr the
//                  velocities of planes j and L-1 (0 unless 0 < vj < vr: a
//                  hidden or inverted layer gives no delay);
//   receiver delay the same at the receiver cell;
//   path           as above, but only in the slowness of plane L-1.
// For two layers both give the same coefficients wherever 0 < v0 < v1.
// A source tied to a receiver (station_ties.h) has that receiver's
// thickness unknowns; an arrival from it at that receiver has one delay
// entry per plane, the sum of both ends' coefficients, and its pair equation
// with the receiver it stands on is left out.
// A source standing on a receiver gives one pair equation with +1 (source)
// and -1 (receiver) for every plane; with the physical equations it gives one
// such equation per plane, since a sum over the planes would let one layer
// thicken where another thins by as much. A known
// velocity row has 1 at the slowness of its layer in the cell
// (floor(x/GridSpacing - GridXMin), floor(y/GridSpacing - GridYMin)); a row
// whose cell lies outside the grid or whose layer is outside 2..LayerCount
// has no entry but keeps its equation.
// A known depth (a borehole: the depth h of the top of layer k, deviation s,
// grid units) gives every station within kKnownDepthReach grid units of it
// (receivers and the sources not tied to one) an a-priori equation: the sum
// of the station's thicknesses of planes 0..k-2 = h, with deviation
//   sqrt(s² + (DepthUncertainty · r)²),  r its distance in grid units,
// so that it pulls the station it stands on to h within s and a station one
// grid spacing away about as much as the thickness prior does (no more
// than the data there allow). A known depth of a layer beyond LayerCount, or
// with no station within reach, has no equation (host.ShowError lists it).
// These equations come last, after the known velocities
// (SparseSystem::PriorEquationCount).
// d: an arrival's Time when its equation has an entry, else 0; pairs 0;
// known rows 1/velocity when the row has its entry, else 0; known depths h.
// Deviations (SparseSystem::Deviation): the known depths' as above, and
// with pick uncertainties an arrival's own (RunGeometry::TimeDeviation).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/host.h"
#include "engine/physics/grid.h"
#include "engine/physics/unknown_layout.h"
#include "engine/solver/sparse_system.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"

namespace stratovel {

// The unknowns of a run's grid and survey.
UnknownLayout LayoutFor(const RunGeometry& geometry);

// The distance in grid units up to which a known depth constrains stations.
inline constexpr double kKnownDepthReach = 2.0;

class SystemBuilder {
 public:
  // Traces every ray of a refracted arrival once (crossing-count errors go to
  // host.ShowError) into the system's fixed layout and converts the
  // known-velocity rows; when rows address no unknown, host.ShowError lists
  // them once.
  // Throws ConversionError naming a text that is not a number,
  // ArithmeticError("Division by zero ...") for a known velocity of 0 and
  // ArithmeticError for a system too large for 32-bit unknown indices.
  SystemBuilder(const RunGeometry& geometry, const Settings& settings,
                const std::vector<KnownVelocityRow>& knownRows, Host& host);

  // Fills `out` for the given velocity grid ([LayerCount][GridNX][GridNY]).
  // The first call hands over the traced layout; a system this builder has
  // filled before only gets its delay coefficients and data updated in
  // place, so the ray paths are held once, in `out`. Throws ArithmeticError when a delay
  // coefficient overflows, std::invalid_argument for a grid of another shape.
  void Build(const Grid3& velocity, SparseSystem& out) const;

  const UnknownLayout& Layout() const { return unknowns_; }
  int UnknownCount() const { return unknowns_.UnknownCount(); }
  int EquationCount() const { return equationCount_; }
  int ThicknessCount() const { return unknowns_.ThicknessCount(); }
  // 1-based table rows that address no unknown.
  const std::vector<int>& IgnoredKnownRows() const { return ignoredRows_; }
  // 1-based known depths that constrain no station.
  const std::vector<int>& IgnoredKnownDepths() const { return ignoredDepths_; }

 private:
  struct Arrival {
    std::int32_t Source = 0;
    std::int32_t Receiver = 0;
    std::int32_t Layer = 0;  // Trunc(Layer)
    std::int32_t SourceCell = 0;
    std::int32_t ReceiverCell = 0;
    double Time = 0.0;
    // How the delay entries at the start of the equation are ordered (the
    // entries of an equation go by ascending unknown):
    //  - SourceBlock: the source's own unknowns, then the receiver's,
    //    source j at j and receiver j at used + j;
    //  - TiedBelow / TiedAbove: the source is tied to a receiver numbered
    //    below / above this one; both are receiver unknowns, interleaved by
    //    plane: plane j at 2j and 2j + 1, the lower receiver first;
    //  - Shared: the source is tied to this receiver; one entry per plane at
    //    j carries both ends' delays.
    enum class Ends : std::int8_t { SourceBlock, TiedBelow, TiedAbove, Shared };
    Ends Order = Ends::SourceBlock;
    int ThicknessEntries() const {
      const int used = std::max(Layer - 1, 0);
      return Order == Ends::Shared ? used : 2 * used;
    }
    int SourceEntry(int plane) const {
      switch (Order) {
        case Ends::SourceBlock:
        case Ends::Shared:
          return plane;
        case Ends::TiedBelow:
          return 2 * plane;
        case Ends::TiedAbove:
          return 2 * plane + 1;
      }
      return plane;
    }
    int ReceiverEntry(int plane) const {
      switch (Order) {
        case Ends::SourceBlock:
          return std::max(Layer - 1, 0) + plane;
        case Ends::Shared:
          return plane;
        case Ends::TiedBelow:
          return 2 * plane + 1;
        case Ends::TiedAbove:
          return 2 * plane;
      }
      return plane;
    }
  };
  struct KnownEquation {
    std::int32_t Unknown = -1;  // -1: no entry
    double Data = 0.0;
  };
  struct KnownDepthEquation {
    std::vector<std::int32_t> Unknowns;  // ascending, coefficient 1 each
    double Data = 0.0;
    double Deviation = 0.0;
  };
  // The equations of the known depths, and the rows without one.
  void ConstrainKnownDepths(const RunGeometry& geometry, const Settings& settings, Host& host);

  // Ends of an arrival's ray, grid-relative.
  struct RayEnds {
    double SourceU = 0.0, SourceV = 0.0, ReceiverU = 0.0, ReceiverV = 0.0;
  };

  // Delay coefficient of plane j for refractor plane k + 1 (j <= k) in every
  // cell, at [(k * planes + j) * cells + cell]; the earlier equations need
  // only k = 0.
  std::vector<double> DelayTable(const Grid3& velocity) const;
  std::int64_t PairEquationCount() const;
  // refractor: the plane index L - 2 of an arrival of layer L.
  double DelayAt(const std::vector<double>& table, int plane, int refractor,
                 std::int32_t cell) const;
  // Writes every equation's entries (delay coefficients as 0) into out.
  void LayOut(SparseSystem& out, Host& host) const;
  void UpdateDelays(const Grid3& velocity, SparseSystem& out) const;

  int layerCount_ = 0, gridNX_ = 0;
  UnknownLayout unknowns_;
  int equationCount_ = 0;
  double numericZero_ = 0.0;
  bool physical_ = false;
  std::uint64_t id_ = 0;
  std::vector<Arrival> arrivals_;
  std::vector<RayEnds> rays_;
  std::int64_t pathBound_ = 0;  // at least the path entries of all rays in all planes
  // The traced layout until the first Build takes it.
  mutable SparseSystem layout_;
  mutable bool layoutTaken_ = false;
  TOdpGf pairs_;
  std::vector<KnownEquation> known_;
  std::vector<int> ignoredRows_;
  std::vector<KnownDepthEquation> knownDepths_;
  std::vector<int> ignoredDepths_;
  std::vector<double> arrivalDeviation_;  // empty: none of their own
};

}  // namespace stratovel
