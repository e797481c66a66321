/*
 * Turns a model and its station thicknesses into the data of a vertical section along a straight
 * profile. StationLine can supply the profile by fitting an axis to the station positions;
 * BuildLineSection then picks the stations near it, converts each to ground and refractor
 * elevations, sorts them, and has AddSpans walk the profile through the grid for the layer
 * velocities. Whether elevations are used is settled for the chosen stations as a group before the
 * first is converted. Degenerate input, such as a profile of length 0, leaves the affected lists
 * empty.
 */
#include "output/line_section.h"

#include <algorithm>
#include <cmath>

#include "output/model_quantities.h"
#include "survey/profile_axis.h"

namespace stratovel {
namespace {

// A change of cell is placed at the border between two samples, so it is off by at most half a
// sample, 1/32 of the cell size, while kMaxSamples does not cut the count.
constexpr int kSamplesPerCell = 16;
// Bounds the sampling of a profile many cells long.
constexpr double kMaxSamples = 1e6;

void AddSpans(const Model& model, const SectionProfile& profile, LineSection& section) {
  const NodeLattice nodes = ModelNodes(model);
  const double length = profile.Length();
  // The negated comparisons also turn away NaN, which would pass a test such as length <= 0.
  if (nodes.Empty() || !(length > 0.0) || !(nodes.Spacing > 0.0)) return;
  std::vector<ModelQuantity> velocities;
  for (const ModelQuantity& quantity : ModelQuantities(model))
    if (quantity.Kind == QuantityKind::Velocity) velocities.push_back(quantity);
  const double wanted = std::ceil(length / nodes.Spacing * kSamplesPerCell);
  // Clamped while still a double, because a huge count would not fit an int. A profile of 100 over
  // cells of 10 gives 160 samples of 0.625 each.
  const int samples = static_cast<int>(std::clamp(wanted, 1.0, kMaxSamples));
  const double step = length / samples;
  const double ux = (profile.End.X - profile.Start.X) / length;
  const double uy = (profile.End.Y - profile.Start.Y) / length;
  // Sample i covers (i .. i + 1) * step and is taken at its middle.
  for (int i = 0; i < samples; ++i) {
    const double along = (i + 0.5) * step;
    const double u = (profile.Start.X + ux * along - nodes.XMin) / nodes.Spacing;
    const double v = (profile.Start.Y + uy * along - nodes.YMin) / nodes.Spacing;
    // Tested before the cast, which truncates toward zero: u = -0.3 would otherwise land in cell
    // 0. NaN fails the test as well.
    if (!(u >= 0.0 && v >= 0.0 && u < nodes.NX && v < nodes.NY)) continue;
    const int ix = static_cast<int>(u), iy = static_cast<int>(v);
    CellSpan* last = section.Spans.empty() ? nullptr : &section.Spans.back();
    // A sample extends the last span only if that span ends where the sample begins. After samples
    // skipped outside the grid the ends differ by at least a whole step, so a new span starts and
    // the gap stays visible.
    if (last && last->IX == ix && last->IY == iy && std::abs(last->To - i * step) < 0.5 * step) {
      last->To = (i + 1) * step;
      continue;
    }
    CellSpan span;
    span.From = i * step;
    span.To = (i + 1) * step;
    span.IX = ix;
    span.IY = iy;
    // Looked up once per span, at its first sample, since the values belong to the cell and not to
    // the position in it.
    for (const ModelQuantity& quantity : velocities) {
      span.Velocity.push_back(QuantityValue(model, quantity, ix, iy));
      span.VelocityConstrained.push_back(QuantityConstrained(model, quantity, ix, iy));
    }
    section.Spans.push_back(std::move(span));
  }
}

// Walks the boundaries downward with running sums of depth and variance, so each refractor builds
// on the thicknesses above it.
SectionStation ToSection(const StationThickness& station, const ProfileAxis& axis,
                         bool withGround) {
  SectionStation out;
  out.Kind = station.Kind;
  out.Number = station.Number;
  out.Distance = axis.Along(station.Position);
  out.Offset = axis.Across(station.Position);
  out.Ground = withGround && station.Z ? *station.Z : 0.0;
  double depth = 0.0, variance = 0.0;
  bool present = true, constrained = true;
  for (std::size_t k = 0; k < station.Thickness.size(); ++k) {
    const double d = station.Thickness[k];
    // A shorter ThicknessStd counts as deviation 0 and a shorter Constrained as constrained; only
    // Thickness decides how many refractors there are.
    const double s = k < station.ThicknessStd.size() ? station.ThicknessStd[k] : 0.0;
    // Once false, present stays false: thicknesses 4, -1, 6 give an elevation for the first
    // refractor only. The entries below are still added, so the index remains the boundary number.
    present = present && std::isfinite(d) && d >= 0.0 && std::isfinite(s);
    constrained = constrained && (k >= station.Constrained.size() || station.Constrained[k]);
    SectionStation::Refractor refractor;
    if (present) {
      depth += d;
      variance += s * s;
      refractor.Elevation = out.Ground - depth;
      refractor.Std = std::sqrt(variance);
    }
    refractor.Constrained = present && constrained;
    out.Refractors.push_back(refractor);
  }
  return out;
}

}  // namespace

double SectionProfile::Length() const {
  return std::hypot(End.X - Start.X, End.Y - Start.Y);
}

SectionProfile StationLine(const std::vector<TCoord>& positions) {
  SectionProfile profile;
  const std::optional<ProfileAxis> found = PrincipalAxis(positions);
  if (!found) {
    // With no axis but at least one station, both ends sit on the first position, which keeps the
    // length 0 while still giving a place.
    if (!positions.empty()) profile.Start = profile.End = positions.front();
    return profile;
  }
  const ProfileAxis& axis = *found;
  double lo = axis.Along(positions.front()), hi = lo, width = 0.0;
  for (const TCoord& p : positions) {
    lo = std::min(lo, axis.Along(p));
    hi = std::max(hi, axis.Along(p));
    width = std::max(width, std::abs(axis.Across(p)));
  }
  TCoord a{axis.CX + lo * axis.UX, axis.CY + lo * axis.UY};
  TCoord b{axis.CX + hi * axis.UX, axis.CY + hi * axis.UY};
  // The axis may point either way, so the ends are ordered by coordinates: (10, 0) and (2, 0)
  // become Start (2, 0) and End (10, 0). HalfWidth does not depend on the direction.
  if (b.X < a.X || (b.X == a.X && b.Y < a.Y)) std::swap(a, b);
  profile.Start = a;
  profile.End = b;
  profile.HalfWidth = std::max(width, 1e-9 * (hi - lo));
  return profile;
}

bool StationsOnLine(const std::vector<TCoord>& positions, double tolerance) {
  const SectionProfile line = StationLine(positions);
  // The length test is needed because coincident stations have HalfWidth 0 and would pass the
  // tolerance.
  return line.Length() > 0.0 && line.HalfWidth <= tolerance;
}

LineSection BuildLineSection(const Model& model, const std::vector<StationThickness>& stations,
                             const SectionProfile& profile) {
  LineSection section;
  section.Profile = profile;
  section.Layers = model.LayerCount;
  const double length = profile.Length();
  // The early return still carries the profile and layer count. An infinite length must stop here,
  // as dividing by it gives no usable direction.
  if (!(length > 0.0) || !std::isfinite(length)) return section;
  const ProfileAxis axis{profile.Start.X, profile.Start.Y,
                         (profile.End.X - profile.Start.X) / length,
                         (profile.End.Y - profile.Start.Y) / length};
  // A station exactly at an end must not fall off it by rounding.
  const double slack = 1e-9 * length;
  // These pointers refer into the caller's stations and are used only within this call.
  std::vector<const StationThickness*> near;
  for (const StationThickness& station : stations) {
    const double along = axis.Along(station.Position);
    if (along < -slack || along > length + slack) continue;
    if (std::abs(axis.Across(station.Position)) > profile.HalfWidth + slack) continue;
    near.push_back(&station);
  }
  // Elevations are used for all chosen stations or for none: mixing would draw a station without Z
  // at ground 0 beside others at their true height. Stations outside the profile's reach have no
  // say.
  section.HasElevations =
      !near.empty() && std::all_of(near.begin(), near.end(),
                                   [](const StationThickness* s) { return s->Z.has_value(); });
  for (const StationThickness* station : near)
    section.Stations.push_back(ToSection(*station, axis, section.HasElevations));
  // Stable, so stations of the same kind at the same distance keep the caller's order.
  std::stable_sort(section.Stations.begin(), section.Stations.end(),
                   [](const SectionStation& a, const SectionStation& b) {
                     if (a.Distance != b.Distance) return a.Distance < b.Distance;
                     return a.Kind == StationKind::Source && b.Kind == StationKind::Receiver;
                   });
  AddSpans(model, profile, section);
  return section;
}

}  // namespace stratovel
