#pragma once
// The survey as loaded from a travel-time file. All coordinates and times are
// in file units (typically metres and milliseconds); nothing is scaled here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "survey/known_depth.h"

namespace stratovel {

struct TCoord {
  double X = 0.0;
  double Y = 0.0;
};

// One arrival.
struct TTimeRecord {
  std::int32_t Source = 0;       // index into SourceXY of the shot that produced it
  double Time = 0.0;             // arrival time (file units; a run scales its own copy)
  double LayerAsRead = 0.0;      // the layer number exactly as in the file (may be fractional)
  std::int32_t Layer = 0;        // its whole part: 1 = direct wave, n = along the top of layer n
  std::int32_t FirstRecord = 0;  // index of the first record at the same receiver position
  std::int32_t Receiver = 0;     // distinct receiver number, 0..ReceiverCount-1

  // Only a layer number of exactly 1 marks a direct wave; 1.5 is neither a
  // direct wave nor (its whole part being 1) a refracted arrival.
  bool IsDirectWave() const { return LayerAsRead == 1.0; }
};
using TTimeData = std::vector<TTimeRecord>;

// A source standing exactly on a distinct receiver position.
struct TOdpRecord {
  std::int32_t Source = 0;
  std::int32_t Receiver = 0;
  std::int32_t Layer = 0;  // whole part of the Layer of one record at that receiver
};
using TOdpGf = std::vector<TOdpRecord>;

using TDoubleArray = std::vector<double>;

// A point of the ground surface: position and elevation, file distance units.
struct SurfacePoint {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

struct Survey {
  std::vector<TCoord> SourceXY;    // file order, SourceCount entries
  std::vector<TCoord> ReceiverXY;  // one per arrival record
  TTimeData TimeData;              // ArrivalCount records, file order
  TDoubleArray RawTime;            // times exactly as read
  // The uncertainty of each pick (standard deviation, file time units; 0:
  // none given), beside RawTime; empty when the file gives none (a .sgt
  // file's err column).
  TDoubleArray TimeDeviation;
  int SourceCount = 0;
  int ArrivalCount = 0;
  int ReceiverCount = 0;
  int LayerCount = 0;  // largest Layer, truncated toward zero
  double XMin = 0.0, YMin = 0.0, XMax = 0.0, YMax = 0.0;
  TOdpGf SourceReceiverPairs;
  std::string InputDirectory;  // path up to and including its last "/"
  std::string InputBaseName;   // the rest without its last "." and what follows
  std::string InputPath;       // full path as opened

  // Ground elevations where the file gives them (.sgt) or an elevation file
  // was attached (survey_elevations.h); both empty otherwise. The inversion
  // is plan-view and does not use them; the model reports elevations from
  // them.
  std::vector<double> SourceZ;    // one per source
  std::vector<double> ReceiverZ;  // one per arrival record, beside ReceiverXY
  // The points of the elevation file that gave SourceZ and ReceiverZ; empty
  // when the elevations came with the survey's own file.
  std::vector<SurfacePoint> ElevationPoints;
  // Depths known at points of the site (boreholes), from a known-depth file
  // or the window's table; the run constrains the thicknesses near them.
  std::vector<KnownDepth> KnownDepths;

  bool Empty() const { return ArrivalCount == 0; }
  bool HasElevations() const { return !SourceZ.empty(); }
  // Whether record i is the first at its receiver position (a position
  // without a record of its own counts as its own first).
  bool FirstAtReceiverPosition(std::size_t i) const {
    return i >= TimeData.size() || static_cast<std::size_t>(TimeData[i].FirstRecord) == i;
  }
};

}  // namespace stratovel
