/*
 * Computes each arrival from a known layer model and writes the result as travel-time text.
 * SyntheticSurveyText places shots and geophones with Lattice, takes the thicknesses from the two
 * plane functions, keeps the earliest candidate wave and has AppendLine format it. One seeded
 * generator runs through all shots, so the loop order fixes which arrival gets which noise.
 */
#include "support/synthetic_survey.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

namespace stratovel::testing {
namespace {

// A count of 1 goes to the middle, which also avoids dividing by zero. Start 0, length 100 and
// count 5 give 0, 25, 50, 75, 100.
std::vector<double> Lattice(double start, double length, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i)
    values.push_back(count == 1 ? start + length / 2 : start + length * i / (count - 1));
  return values;
}

void AppendLine(std::string& text, double a, double b, double c, double d, int decimals) {
  char line[160];
  std::snprintf(line, sizeof line, "%.6g %.6g %.*f %g\n", a, b, decimals, c, d);
  text += line;
}

}  // namespace

double TrueDepth(const SyntheticSurveySpec& spec, double x, double y) {
  return spec.depth0 + spec.dipX * (x - spec.x0) + spec.dipY * (y - spec.y0);
}

double TrueSecondThickness(const SyntheticSurveySpec& spec, double x, double y) {
  return spec.depth2_0 + spec.dip2X * (x - spec.x0) + spec.dip2Y * (y - spec.y0);
}

SyntheticSurveySpec ShotsBesideGeophones() {
  SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 6;
  spec.sourceOffsetX = 1;
  spec.timeDecimals = 9;
  return spec;
}

std::string SyntheticSurveyText(const SyntheticSurveySpec& spec) {
  std::mt19937 generator(spec.seed);
  // The distribution needs a positive deviation, so 1.0 fills in when noise is off; nothing is
  // drawn then.
  std::normal_distribution<double> noise(0.0, spec.timeNoise > 0 ? spec.timeNoise : 1.0);
  const double delayPerMetre = std::sqrt(1 / (spec.v1 * spec.v1) - 1 / (spec.v2 * spec.v2));

  const auto sx = Lattice(spec.x0 + spec.sourceOffsetX, spec.width, spec.sourcesX);
  const auto sy = Lattice(spec.y0, spec.height, spec.sourcesY);
  const auto rx = Lattice(spec.x0, spec.width, spec.receiversX);
  const auto ry = Lattice(spec.y0, spec.height, spec.receiversY);

  std::string text;
  for (double sourceY : sy) {
    for (double sourceX : sx) {
      // Time 0 with layer 0 marks a shot; the receiver lines up to the next such line belong to
      // it.
      AppendLine(text, sourceX, sourceY, 0, 0, 0);
      for (double receiverY : ry) {
        for (double receiverX : rx) {
          const double distance = std::hypot(receiverX - sourceX, receiverY - sourceY);
          const double direct = distance / spec.v1;
          const double refracted =
              distance / spec.v2 + delayPerMetre * (TrueDepth(spec, sourceX, sourceY) +
                                                    TrueDepth(spec, receiverX, receiverY));
          // With the default speeds and 8 m at both ends the delays add about 18.95 ms: at 20 m
          // the direct wave wins (25 against 26.95), at 30 m the refraction (30.95 against 37.5).
          const bool refractedFirst = refracted < direct;
          double time = refractedFirst ? refracted : direct;
          int layer = refractedFirst ? 2 : 1;
          if (spec.v3 > 0) {
            const double deep =
                distance / spec.v3 +
                std::sqrt(1 / (spec.v1 * spec.v1) - 1 / (spec.v3 * spec.v3)) *
                    (TrueDepth(spec, sourceX, sourceY) + TrueDepth(spec, receiverX, receiverY)) +
                std::sqrt(1 / (spec.v2 * spec.v2) - 1 / (spec.v3 * spec.v3)) *
                    (TrueSecondThickness(spec, sourceX, sourceY) +
                     TrueSecondThickness(spec, receiverX, receiverY));
            if (deep < time) {
              time = deep;
              layer = 3;
            }
          }
          // A geophone at the shot point records 0 exactly: picking noise there
          // would turn into an apparent direct-wave velocity of 0.
          if (spec.timeNoise > 0 && distance > 0) time += noise(generator);
          // The layer was chosen from the noise-free times, so noise does not change the tag.
          AppendLine(text, receiverX, receiverY, time, layer, spec.timeDecimals);
        }
      }
    }
  }
  return text;
}

std::string WriteSyntheticSurvey(const SyntheticSurveySpec& spec, const std::string& path) {
  const std::string text = SyntheticSurveyText(spec);
  // Binary mode keeps line ends as written on Windows too, so the file matches the returned text.
  std::ofstream(path, std::ios::binary) << text;
  return text;
}

}  // namespace stratovel::testing
