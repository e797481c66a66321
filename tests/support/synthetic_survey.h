#pragma once
// Synthetic two-layer surveys with a known model, for tests, examples and
// benchmarks. Units: metres, milliseconds, km/s (= m/ms).
//
// The refractor depth below (x, y) is depth0 + dipX·(x − x0) + dipY·(y − y0)
// (x0, y0 the survey's lower-left corner). Arrival times follow the
// delay-time model: a refracted arrival takes
//   t = |s − r| / v2 + (h(s) + h(r)) · sqrt(1/v1² − 1/v2²),
// which is exact for a flat refractor; the direct wave takes |s − r| / v1.
// Each receiver records whichever arrives first (layer 1 or 2).

#include <cstdint>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel::testing {

struct SyntheticSurveySpec {
  double x0 = 0, y0 = 0;             // lower-left corner, m
  double width = 100, height = 100;  // m
  int sourcesX = 5, sourcesY = 5;    // sources on a regular lattice incl. the edges
  int receiversX = 11, receiversY = 11;
  double v1 = 0.8, v2 = 2.5;      // km/s
  double depth0 = 8.0;            // m at (x0, y0)
  double dipX = 0.0, dipY = 0.0;  // m of depth per m
  double timeNoise = 0.0;         // ms, standard deviation of added noise
  std::uint32_t seed = 1;
  int timeDecimals = 4;  // decimals written for the times
};

// The travel-time file's text.
std::string SyntheticSurveyText(const SyntheticSurveySpec& spec);

// The true refractor depth (m) at (x, y).
double TrueDepth(const SyntheticSurveySpec& spec, double x, double y);

// Writes "<path>" with the survey and returns its text.
std::string WriteSyntheticSurvey(const SyntheticSurveySpec& spec, const std::string& path);

}  // namespace stratovel::testing
