#pragma once
// Synthetic two- or three-layer surveys with a known model, for tests,
// examples and benchmarks. Units: metres, milliseconds, km/s (= m/ms).
//
// The thickness of the top layer below (x, y) is
// depth0 + dipX·(x − x0) + dipY·(y − y0) (x0, y0 the survey's lower-left
// corner). Arrival times follow the delay-time model: a head wave along the
// top of layer 2 takes
//   t = |s − r| / v2 + (h(s) + h(r)) · sqrt(1/v1² − 1/v2²),
// which is exact for a flat refractor; the direct wave takes |s − r| / v1.
// With v3 > 0 a third layer lies below a second of thickness
// h2 = depth2_0 + dip2X·(x − x0) + dip2Y·(y − y0), and its head wave takes
//   t = |s − r| / v3 + (h(s) + h(r)) · sqrt(1/v1² − 1/v3²)
//                    + (h2(s) + h2(r)) · sqrt(1/v2² − 1/v3²).
// Each receiver records whichever arrives first, tagged 1, 2 or 3.

#include <cstdint>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel::testing {

struct SyntheticSurveySpec {
  double x0 = 0, y0 = 0;             // lower-left corner, m
  double width = 100, height = 100;  // m
  int sourcesX = 5, sourcesY = 5;    // sources on a regular lattice incl. the edges
  double sourceOffsetX = 0;          // m, every source moved this far east of its lattice point
  int receiversX = 11, receiversY = 11;
  double v1 = 0.8, v2 = 2.5;      // km/s
  double depth0 = 8.0;            // m at (x0, y0)
  double dipX = 0.0, dipY = 0.0;  // m of depth per m
  double v3 = 0.0;                // km/s; 0: two layers
  double depth2_0 = 8.0;          // m, thickness of layer 2 at (x0, y0)
  double dip2X = 0.0, dip2Y = 0.0;
  double timeNoise = 0.0;  // ms, standard deviation of added noise
  std::uint32_t seed = 1;
  int timeDecimals = 4;  // decimals written for the times
};

// The flat two-layer survey whose shots stand beside geophones: v1 0.8,
// v2 2.5 km/s, 8 m thick everywhere; geophones every 10 m on 0..100 m, shots
// 1 m east of every second geophone (x = 1, 21, .., 101; y = 0, 20, ..,
// 100), exact times (9 decimals). The arrivals fix only the sum of the
// delays under a shot and a geophone, not how it splits.
SyntheticSurveySpec ShotsBesideGeophones();

// The travel-time file's text.
std::string SyntheticSurveyText(const SyntheticSurveySpec& spec);

// The true thickness (m) of the top layer at (x, y).
double TrueDepth(const SyntheticSurveySpec& spec, double x, double y);
// The true thickness (m) of the second layer at (x, y) (three layers).
double TrueSecondThickness(const SyntheticSurveySpec& spec, double x, double y);

// Writes "<path>" with the survey and returns its text.
std::string WriteSyntheticSurvey(const SyntheticSurveySpec& spec, const std::string& path);

}  // namespace stratovel::testing
