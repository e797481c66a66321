#pragma once
// Travel-time curves: the picks of each shot as time against the receivers'
// position along the survey's line, one curve for each side of the shot, as
// a refraction interpreter draws them. Curves of shots into one direction
// from both ends of a line meet as reversed profiles.
//
// Position is ProfileAxis::Coordinate (x itself for a line along x). A pick
// whose receiver lies before the shot's position belongs to the shot's
// side -1, after it to side +1; a pick at the shot's own position (zero
// offset) starts both. Each curve is sorted by position; picks at the same
// position keep their input order.
//
// Worked example: a shot at x = 10 with receivers at 4, 8, 10, 12 and 20
// gives side -1: 4, 8, 10 and side +1: 10, 12, 20.

#include <cstddef>
#include <vector>

#include "survey/profile_axis.h"
#include "survey/survey.h"

namespace stratovel {

struct CurvePick {
  int Shot = 0;  // index of the source
  TCoord ShotAt;
  TCoord ReceiverAt;
  double Time = 0.0;
  int Layer = 1;
  std::size_t Record = 0;  // the caller's index of the pick
};

struct CurvePoint {
  double Position = 0.0;
  double Time = 0.0;
  int Layer = 1;
  std::size_t Record = 0;
};

struct TravelTimeCurve {
  int Shot = 0;
  int Side = 1;  // -1 or +1
  double ShotPosition = 0.0;
  std::vector<CurvePoint> Points;
};

// Curves by shot (in the order shots first appear), side -1 before +1;
// sides without picks are left out.
std::vector<TravelTimeCurve> TravelTimeCurves(const std::vector<CurvePick>& picks,
                                              const ProfileAxis& axis);

}  // namespace stratovel
