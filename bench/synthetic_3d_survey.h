#pragma once
// Synthetic 3D refraction surveys for benchmarks: shots and geophones on
// square lattices over a square site, each shot recorded by every geophone
// (all-to-all) or only by those within a maximum offset. Two layers (0.8 and
// 2.5 km/s) over a flat refractor 8 m deep; each geophone records whichever
// wave arrives first. Units: metres, milliseconds.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stratovel::bench {

struct Survey3dSpec {
  double site = 100.0;        // side of the square site, m
  double shotSpacing = 20.0;  // m between shots, lattice including the edges
  double geoSpacing = 5.0;    // m between geophones
  double maxOffset = 0.0;     // m; 0 records every shot at every geophone
};

// The survey's layout from the first four command-line words after the program's
// name: SITE SHOT_SPACING GEO_SPACING MAX_OFFSET (m).
inline Survey3dSpec Survey3dSpecOf(char** words) {
  Survey3dSpec spec;
  spec.site = std::atof(words[1]);
  spec.shotSpacing = std::atof(words[2]);
  spec.geoSpacing = std::atof(words[3]);
  spec.maxOffset = std::atof(words[4]);
  return spec;
}

inline int LatticeCount(double site, double spacing) {
  return static_cast<int>(std::floor(site / spacing + 1e-9)) + 1;
}

// Travel-time file text of the survey.
inline std::string Survey3dText(const Survey3dSpec& spec) {
  constexpr double v1 = 0.8, v2 = 2.5, depth = 8.0;
  const double delay = 2.0 * depth * std::sqrt(1.0 / (v1 * v1) - 1.0 / (v2 * v2));
  const int shots = LatticeCount(spec.site, spec.shotSpacing);
  const int geophones = LatticeCount(spec.site, spec.geoSpacing);
  std::string text;
  char line[96];
  for (int sy = 0; sy < shots; ++sy)
    for (int sx = 0; sx < shots; ++sx) {
      const double x = sx * spec.shotSpacing, y = sy * spec.shotSpacing;
      std::snprintf(line, sizeof line, "%.3f %.3f 0 0\n", x, y);
      text += line;
      for (int gy = 0; gy < geophones; ++gy)
        for (int gx = 0; gx < geophones; ++gx) {
          const double u = gx * spec.geoSpacing, v = gy * spec.geoSpacing;
          const double offset = std::hypot(u - x, v - y);
          if (spec.maxOffset > 0.0 && offset > spec.maxOffset) continue;
          const double direct = offset / v1, refracted = offset / v2 + delay;
          const bool deep = refracted < direct;
          std::snprintf(line, sizeof line, "%.3f %.3f %.4f %d\n", u, v, deep ? refracted : direct,
                        deep ? 2 : 1);
          text += line;
        }
    }
  return text;
}

}  // namespace stratovel::bench
