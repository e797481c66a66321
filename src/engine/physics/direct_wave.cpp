#include "engine/physics/direct_wave.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/host.h"

namespace stratovel {
namespace {

// Nearest cell index (ties to even) of a grid-relative coordinate, clamped
// to 0..count-1.
int MidpointCell(double relative, int count) {
  const double rounded = std::nearbyint(relative);
  if (!(rounded > 0.0)) return 0;
  if (rounded >= count - 1) return count - 1;
  return static_cast<int>(rounded);
}

// Writes one cell of a sweep and keeps the largest change. With a mask,
// marked cells are left alone and their mean is not even computed.
class SweepWriter {
 public:
  SweepWriter(Grid3& velocity, int layer, const std::vector<int>* known)
      : v_(velocity), layer_(layer), known_(known), ny_(velocity.NY()) {}

  double Get(int ix, int iy) const { return v_.At(layer_, ix, iy); }

  template <typename Mean>
  void Set(int ix, int iy, Mean mean) {
    if (known_ && (*known_)[static_cast<std::size_t>(ix) * ny_ + iy] != 0) return;
    const double value = mean();
    if (!std::isfinite(value)) throw ArithmeticError("Overflow in the velocity interpolation.");
    double& cell = v_.At(layer_, ix, iy);
    largest_ = std::max(largest_, std::fabs(value - cell));
    cell = value;
  }

  double Largest() const { return largest_; }

 private:
  Grid3& v_;
  int layer_;
  const std::vector<int>* known_;
  int ny_;
  double largest_ = 0.0;
};

// A SweepWriter over the single row (alongX) or the single column of a grid.
class LineWriter {
 public:
  LineWriter(Grid3& velocity, int layer, const std::vector<int>* known, bool alongX)
      : writer_(velocity, layer, known),
        alongX_(alongX),
        count_(alongX ? velocity.NX() : velocity.NY()) {}

  int Count() const { return count_; }
  double Get(int k) const { return alongX_ ? writer_.Get(k, 0) : writer_.Get(0, k); }

  template <typename Mean>
  void Set(int k, Mean mean) {
    if (alongX_)
      writer_.Set(k, 0, mean);
    else
      writer_.Set(0, k, mean);
  }

  double Largest() const { return writer_.Largest(); }

 private:
  SweepWriter writer_;
  bool alongX_;
  int count_;
};

// One pass in the fixed two-dimensional order: interior, side columns, side
// rows, corners; every cell takes the mean of its in-grid edge neighbours.
double Sweep2D(Grid3& velocity, int layer, const std::vector<int>* known) {
  SweepWriter w(velocity, layer, known);
  const int nx = velocity.NX(), ny = velocity.NY();
  for (int i = 1; i <= nx - 2; ++i)
    for (int j = 1; j <= ny - 2; ++j)
      w.Set(i, j, [&] {
        return (w.Get(i + 1, j) + w.Get(i - 1, j) + w.Get(i, j - 1) + w.Get(i, j + 1)) / 4;
      });
  for (int j = 1; j <= ny - 2; ++j) {
    w.Set(0, j, [&] { return (w.Get(0, j - 1) + w.Get(1, j) + w.Get(0, j + 1)) / 3; });
    w.Set(nx - 1, j,
          [&] { return (w.Get(nx - 1, j - 1) + w.Get(nx - 2, j) + w.Get(nx - 1, j + 1)) / 3; });
  }
  for (int i = 1; i <= nx - 2; ++i) {
    w.Set(i, 0, [&] { return (w.Get(i - 1, 0) + w.Get(i, 1) + w.Get(i + 1, 0)) / 3; });
    w.Set(i, ny - 1,
          [&] { return (w.Get(i - 1, ny - 1) + w.Get(i, ny - 2) + w.Get(i + 1, ny - 1)) / 3; });
  }
  w.Set(0, 0, [&] { return (w.Get(1, 0) + w.Get(0, 1)) / 2; });
  w.Set(0, ny - 1, [&] { return (w.Get(1, ny - 1) + w.Get(0, ny - 2)) / 2; });
  w.Set(nx - 1, 0, [&] { return (w.Get(nx - 1, 1) + w.Get(nx - 2, 0)) / 2; });
  w.Set(nx - 1, ny - 1, [&] { return (w.Get(nx - 2, ny - 1) + w.Get(nx - 1, ny - 2)) / 2; });
  return w.Largest();
}

// Relaxation sweep along one row (alongX) or one column; a line of a single
// cell has no neighbour to take a value from and stays as it is.
double SweepLine(Grid3& velocity, int layer, const std::vector<int>& known, bool alongX) {
  LineWriter w(velocity, layer, &known, alongX);
  const int n = w.Count();
  for (int k = 1; k <= n - 2; ++k) w.Set(k, [&] { return (w.Get(k + 1) + w.Get(k - 1)) / 2; });
  if (n >= 2) {
    w.Set(0, [&] { return w.Get(1); });
    w.Set(n - 1, [&] { return w.Get(n - 2); });
  }
  return w.Largest();
}

template <typename Sweep>
void Relax(Host& host, double tolerance, Sweep sweep) {
  // A large grid may need thousands of sweeps: about once a second the host
  // hears how far the relaxation is, so a long stage is seen to move.
  using Clock = std::chrono::steady_clock;
  auto nextReport = Clock::now() + std::chrono::seconds(1);
  int sweeps = 0;
  double largest = 0.0;
  do {
    if (host.CancelRequested()) throw RunCancelled();
    largest = sweep();
    ++sweeps;
    if (Clock::now() >= nextReport) {
      host.SetStatusText("Interpolating v0, sweep " + std::to_string(sweeps) + ", largest change " +
                         FormatReal(largest) + " (stops below " + FormatReal(tolerance) + ")");
      nextReport = Clock::now() + std::chrono::seconds(1);
    }
  } while (largest >= tolerance || sweeps < 2);
  host.SetStatusText("Interpolating v0, iteration " + std::to_string(sweeps));
}

// Running mean over three cells including the cell itself (two at the ends).
void SmoothLine(Grid3& velocity, int layer, bool alongX) {
  LineWriter w(velocity, layer, nullptr, alongX);
  const int n = w.Count();
  for (int k = 1; k <= n - 2; ++k)
    w.Set(k, [&] { return (w.Get(k - 1) + w.Get(k) + w.Get(k + 1)) / 3; });
  w.Set(0, [&] { return (w.Get(1) + w.Get(0)) / 2; });
  w.Set(n - 1, [&] { return (w.Get(n - 2) + w.Get(n - 1)) / 2; });
}

}  // namespace

void AssignDirectWaveVelocities(Grid3& velocity, std::vector<int>& knownCell,
                                const RunGeometry& geometry, double minArrivalTime,
                                DirectWaveVelocityMode mode) {
  const int nx = velocity.NX(), ny = velocity.NY();
  const bool pool = mode == DirectWaveVelocityMode::AllEstimates;
  // With AllEstimates: the summed distance and time of every marked cell.
  std::vector<double> distanceSum, timeSum;
  if (pool) {
    distanceSum.assign(knownCell.size(), 0.0);
    timeSum.assign(knownCell.size(), 0.0);
  }
  for (std::size_t k = 0; k < geometry.TimeData.size(); ++k) {
    const TTimeRecord& record = geometry.TimeData[k];
    if (!record.IsDirectWave()) continue;
    const TCoord& source = geometry.SourceGrid[static_cast<std::size_t>(record.Source)];
    const TCoord& receiver = geometry.ReceiverGrid[k];
    const double distance = PointDistance(receiver.X, receiver.Y, source.X, source.Y);
    // A zero offset says nothing about the velocity; 0 would be no estimate.
    if (distance == 0.0) continue;
    const double time = record.Time;
    if (std::fabs(time) < minArrivalTime) continue;
    // A time of zero or less gives no velocity (the reader warns of such
    // records): a negative one would make the layer's velocity negative.
    if (!(time > 0.0)) continue;
    const int ix = MidpointCell(source.X + (receiver.X - source.X) / 2 - geometry.GridXMin, nx);
    const int iy = MidpointCell(source.Y + (receiver.Y - source.Y) / 2 - geometry.GridYMin, ny);
    const std::size_t cell = Grid3::PlanIndex(ix, iy, ny);
    knownCell[cell] = 1;
    if (pool) {
      distanceSum[cell] += distance;
      timeSum[cell] += time;
      continue;
    }
    const double v = distance / time;
    if (!std::isfinite(v))
      throw ArithmeticError("Overflow: direct-wave velocity of record " + std::to_string(k + 1) +
                            ".");
    if (!(v > 0.0))
      throw ArithmeticError("Underflow: direct-wave velocity of record " + std::to_string(k + 1) +
                            ".");
    velocity.At(0, ix, iy) = v;
  }
  if (!pool) return;
  for (int ix = 0; ix < nx; ++ix) {
    for (int iy = 0; iy < ny; ++iy) {
      const std::size_t cell = Grid3::PlanIndex(ix, iy, ny);
      if (distanceSum[cell] == 0.0) continue;  // no record of this call here
      const double v = distanceSum[cell] / timeSum[cell];
      if (!std::isfinite(v))
        throw ArithmeticError("Overflow: direct-wave velocity of cell (" + std::to_string(ix) +
                              ", " + std::to_string(iy) + ").");
      if (!(v > 0.0))
        throw ArithmeticError("Underflow: direct-wave velocity of cell (" + std::to_string(ix) +
                              ", " + std::to_string(iy) + ").");
      velocity.At(0, ix, iy) = v;
    }
  }
}

void AssignDirectWaveVelocities(Grid3& velocity, std::vector<int>& knownCell,
                                const RunGeometry& geometry, const Settings& settings) {
  AssignDirectWaveVelocities(velocity, knownCell, geometry, settings.MinArrivalTime,
                             settings.DirectWaveVelocity);
}

void InterpolateVelocities2D(Grid3& velocity, int layer, double tolerance,
                             const std::vector<int>& knownCell, Host& host) {
  Relax(host, tolerance, [&] { return Sweep2D(velocity, layer, &knownCell); });
}

void InterpolateVelocitiesX(Grid3& velocity, int layer, double tolerance,
                            const std::vector<int>& knownCell, Host& host) {
  Relax(host, tolerance, [&] { return SweepLine(velocity, layer, knownCell, true); });
}

void InterpolateVelocitiesY(Grid3& velocity, int layer, double tolerance,
                            const std::vector<int>& knownCell, Host& host) {
  Relax(host, tolerance, [&] { return SweepLine(velocity, layer, knownCell, false); });
}

void InterpolateLayerVelocities(Grid3& velocity, int layer, double tolerance,
                                const std::vector<int>& knownCell, Host& host) {
  if (velocity.NX() > 1 && velocity.NY() > 1)
    InterpolateVelocities2D(velocity, layer, tolerance, knownCell, host);
  else if (velocity.NY() == 1)
    InterpolateVelocitiesX(velocity, layer, tolerance, knownCell, host);
  else
    InterpolateVelocitiesY(velocity, layer, tolerance, knownCell, host);
}

void SmoothLayerVelocities(Grid3& velocity, int layer, int passes, Host& host) {
  const int nx = velocity.NX(), ny = velocity.NY();
  for (int pass = 0; pass < passes; ++pass) {
    if (host.CancelRequested()) throw RunCancelled();
    if (nx > 1 && ny > 1)
      Sweep2D(velocity, layer, nullptr);
    else if (nx > 1 && ny == 1)
      SmoothLine(velocity, layer, true);
    else if (nx == 1 && ny > 1)
      SmoothLine(velocity, layer, false);
    else
      return;
  }
}

}  // namespace stratovel
