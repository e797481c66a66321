#pragma once
// A vertical section of a model along a straight profile: the ground and the
// refractors under the sources and receivers near the profile, and the
// velocity of every layer in the cells the profile crosses. This is what the
// line view draws; it holds no drawing itself.
//
// The profile runs from Start to End (file units, plan view). A station (a
// source or receiver with the thicknesses the run solved under it,
// station_table.h) belongs to the section when its distance from the
// profile's line is at most HalfWidth and its projection falls on the
// segment; it stands at Distance = its projection's distance from Start.
//
// Elevations. With station elevations (StationThickness::Z) the ground is
// that elevation, and the refractor below boundary k (the bottom of layer
// k + 1, whose velocity is v<k>) lies at
//   z<k> = ground - (d0 + ... + d<k>),  std_z<k> = sqrt(std_d0² + ... + std_d<k>²),
// as model_quantities.h forms z<k> at the nodes. Without elevations the ground
// is 0 and z<k> is minus the depth. A refractor has no value below a
// thickness that has none (solved negative: -1, or not finite). Constrained
// is false when one of the thicknesses above it was not constrained by the
// data.
//
// Worked example: a station with Z = 100, d0 = 4 ± 0.3, d1 = 6 ± 0.4 gives
// z0 = 96 ± 0.3 and z1 = 90 ± 0.5.
//
// Velocities. The profile is sampled every 1/16 of a cell; consecutive
// samples in the same cell form one CellSpan, From..To along the profile
// (where the profile leaves the grid there is no span). Each span carries the
// velocity of every layer in its cell (QuantityValue of v<k>), with no value
// where the model has none.
//
// Nothing here throws; an empty model or stations give an empty section.

#include <optional>
#include <vector>

#include "output/station_table.h"
#include "survey/model.h"

namespace stratovel {

struct SectionProfile {
  TCoord Start;
  TCoord End;
  double HalfWidth = 0.0;  // file distance units
  double Length() const;
};

struct SectionStation {
  StationKind Kind = StationKind::Source;
  int Number = 0;         // as in the station table
  double Distance = 0.0;  // along the profile from Start
  double Offset = 0.0;    // signed distance from the profile's line, left positive
  double Ground = 0.0;    // elevation, 0 without elevations
  struct Refractor {
    std::optional<double> Elevation;
    double Std = 0.0;
    bool Constrained = true;
  };
  std::vector<Refractor> Refractors;  // one per boundary, z0 first
};

struct CellSpan {
  double From = 0.0, To = 0.0;                  // along the profile
  int IX = 0, IY = 0;                           // the cell
  std::vector<std::optional<double>> Velocity;  // v0 .. v<L-1>
  std::vector<bool> VelocityConstrained;        // same size
};

struct LineSection {
  SectionProfile Profile;
  bool HasElevations = false;            // every station of the section had Z
  int Layers = 0;                        // L; boundaries are L - 1
  std::vector<SectionStation> Stations;  // by Distance, sources before receivers on a tie
  std::vector<CellSpan> Spans;           // by From
};

// The line through the stations: their principal axis (least-squares line
// through the positions), from the station with the smallest projection to
// the one with the largest, and as HalfWidth the largest distance of any
// station from it (at least 1e-9 of the length, so that every station
// counts). Start is the end nearer to the smallest x (then y). Fewer than
// two distinct positions give a profile of length 0.
SectionProfile StationLine(const std::vector<TCoord>& positions);

// Whether the stations lie on a line: every station within `tolerance` of
// StationLine's axis, and the axis longer than 0.
bool StationsOnLine(const std::vector<TCoord>& positions, double tolerance);

LineSection BuildLineSection(const Model& model, const std::vector<StationThickness>& stations,
                             const SectionProfile& profile);

}  // namespace stratovel
