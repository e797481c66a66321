// Writes the example surveys of examples/ (flat, dipping, three-layer,
// three-layer-flat) with their true models (and, for
// the dipping example, the ground elevations of its site):
//   make_examples <examples directory>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/synthetic_survey.h"

namespace {

using stratovel::testing::SyntheticSurveySpec;

// Header and table are both worked out from the spec passed in, so it must be the one already
// given to WriteSyntheticSurvey, unchanged; otherwise the truth no longer describes the survey.
// Every header line starts with "#", which sets it apart from the tab-separated rows.
void WriteThreeLayerTruth(const SyntheticSurveySpec& spec, const std::string& path,
                          const char* title) {
  std::ofstream out(path);
  out << "# " << title << "\n"
      << "# Units: metres, milliseconds, km/s.\n"
      << "# Velocities v1 = " << spec.v1 << ", v2 = " << spec.v2 << ", v3 = " << spec.v3
      << " km/s.\n"
      << "# Thickness of layer 1: " << spec.depth0 << " m at (" << spec.x0 << ", " << spec.y0
      << ") + " << spec.dipX << " * (x - " << spec.x0 << ") + " << spec.dipY << " * (y - "
      << spec.y0 << ").\n"
      << "# Thickness of layer 2: " << spec.depth2_0 << " m at (" << spec.x0 << ", " << spec.y0
      << ") + " << spec.dip2X << " * (x - " << spec.x0 << ") + " << spec.dip2Y << " * (y - "
      << spec.y0 << ").\n"
      << "# Times follow the head-wave delay-time model of the physical layer equations;"
      << " noise: " << spec.timeNoise << " ms.\n"
      << "# x\ty\tthickness1\tthickness2\n";
  // Both bounds are inclusive: ten intervals give 11 stations a side and 121 rows, with x running
  // fastest and the survey's edges included.
  for (int iy = 0; iy <= 10; ++iy)
    for (int ix = 0; ix <= 10; ++ix) {
      // Multiplying before dividing keeps round stations exact: with a width of 100 m, ix = 3
      // gives x0 + 300 / 10 = x0 + 30.
      const double x = spec.x0 + spec.width * ix / 10, y = spec.y0 + spec.height * iy / 10;
      out << x << '\t' << y << '\t' << stratovel::testing::TrueDepth(spec, x, y) << '\t'
          << stratovel::testing::TrueSecondThickness(spec, x, y) << '\n';
    }
}

// The two-layer counterpart of WriteThreeLayerTruth, on the same 11 x 11 stations but with a
// single depth column, since the refractor's depth is the thickness of layer 1.
void WriteTruth(const SyntheticSurveySpec& spec, const std::string& path, const char* title) {
  std::ofstream out(path);
  out << "# " << title << "\n"
      << "# Units: metres, milliseconds, km/s.\n"
      << "# Top layer velocity v1 = " << spec.v1 << " km/s, refractor velocity v2 = " << spec.v2
      << " km/s.\n"
      << "# Refractor depth (thickness of layer 1): " << spec.depth0 << " m at (" << spec.x0 << ", "
      << spec.y0 << ") + " << spec.dipX << " * (x - " << spec.x0 << ") + " << spec.dipY
      << " * (y - " << spec.y0 << ").\n"
      << "# Times follow the delay-time model (exact for a flat refractor); noise: "
      << spec.timeNoise << " ms.\n"
      << "# x\ty\tdepth\n";
  for (int iy = 0; iy <= 10; ++iy)
    for (int ix = 0; ix <= 10; ++ix) {
      const double x = spec.x0 + spec.width * ix / 10, y = spec.y0 + spec.height * iy / 10;
      out << x << '\t' << y << '\t' << stratovel::testing::TrueDepth(spec, x, y) << '\n';
    }
}

// The ground of the dipping example's site: falling 10 m eastwards and
// rising 5 m northwards across the survey, with a swell of 1.5 m; levelled
// every 10 m at the stations and 10 m beyond the survey.
double DippingSiteGround(double x, double y) {
  const double pi = 3.14159265358979323846;
  // At (25, 0) this is 250 - 2.5 + 1.5 = 249 m, at (100, 100) it is 250 - 10 + 5 + 0 = 245 m.
  // WriteGround repeats the formula as plain text in its header, so a changed coefficient must be
  // changed there too.
  return 250.0 - 0.1 * x + 0.05 * y + 1.5 * std::sin(pi * x / 50) * std::cos(pi * y / 100);
}

void WriteGround(const SyntheticSurveySpec& spec, const std::string& path) {
  std::ofstream out(path);
  out << "# Ground elevations of the dipping example's site (stratovel-batch --elevation)\n"
      << "# 250 - 0.1 x + 0.05 y + 1.5 sin(pi x / 50) cos(pi y / 100), m\n"
      << "# Refractor elevation = ground - depth of truth.txt.\n"
      << "# x,y,z\n";
  // Starting at -1 and ending at 11 adds one station beyond each edge: 13 x 13 = 169 rows.
  for (int iy = -1; iy <= 11; ++iy)
    for (int ix = -1; ix <= 11; ++ix) {
      const double x = spec.x0 + spec.width * ix / 10, y = spec.y0 + spec.height * iy / 10;
      char z[32];
      // Fixed notation keeps three decimals in every row, where the stream's default format would
      // shorten 249.000 to 249.
      std::snprintf(z, sizeof z, "%.3f", DippingSiteGround(x, y));
      out << x << ',' << y << ',' << z << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples <examples directory>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];

  SyntheticSurveySpec flat;  // 100 m x 100 m, 5 x 5 sources, 11 x 11 receivers
  // An output stream does not create missing folders, so each example's directory is made before
  // its files; one that already exists is no error, which lets the tool be rerun.
  std::filesystem::create_directories(root / "flat");
  WriteSyntheticSurvey(flat, (root / "flat" / "flat.txt").string());
  WriteTruth(flat, (root / "flat" / "truth.txt").string(), "Flat refractor at 8 m");

  SyntheticSurveySpec dipping;
  dipping.depth0 = 4.0;
  // With dipY the far corner lies at 4 + 0.08 * 100 + 0.02 * 100 = 14 m, the depth the title below
  // names as literal text.
  dipping.dipX = 0.08;  // 4 m deepening to 12 m across 100 m
  dipping.dipY = 0.02;
  dipping.timeNoise = 0.05;
  std::filesystem::create_directories(root / "dipping");
  WriteSyntheticSurvey(dipping, (root / "dipping" / "dipping.txt").string());
  WriteTruth(dipping, (root / "dipping" / "truth.txt").string(),
             "Refractor dipping from 4 m to 14 m");
  WriteGround(dipping, (root / "dipping" / "ground.csv").string());

  SyntheticSurveySpec three;
  three.v1 = 0.5;
  three.v2 = 1.5;
  three.v3 = 3.5;
  three.depth0 = 3.0;
  three.dipX = 0.03;  // 3 m deepening to 6 m eastwards
  three.depth2_0 = 6.0;
  // The lower interface lies at the sum of both thicknesses: 3 + 6 = 9 m at the origin corner, 6 +
  // 10 = 16 m at the opposite one.
  three.dip2Y = 0.04;  // 6 m thickening to 10 m northwards
  three.timeNoise = 0.05;
  std::filesystem::create_directories(root / "three-layer");
  WriteSyntheticSurvey(three, (root / "three-layer" / "three-layer.txt").string());
  WriteThreeLayerTruth(three, (root / "three-layer" / "truth.txt").string(),
                       "Three layers: both interfaces dipping, in different directions");

  // Flat and noise-free: what the thickness prior alone does to a result.
  SyntheticSurveySpec flatThree;
  flatThree.v1 = 0.5;
  flatThree.v2 = 1.5;
  flatThree.v3 = 3.5;
  // Both thicknesses equal those of the dipping three-layer example at mid-survey: 3 + 0.03 * 50 =
  // 4.5 m and 6 + 0.04 * 50 = 8 m.
  flatThree.depth0 = 4.5;
  flatThree.depth2_0 = 8.0;
  // Rounding the written times acts like a small noise of its own, so more decimals are kept here.
  flatThree.timeDecimals = 6;
  std::filesystem::create_directories(root / "three-layer-flat");
  WriteSyntheticSurvey(flatThree, (root / "three-layer-flat" / "three-layer-flat.txt").string());
  WriteThreeLayerTruth(flatThree, (root / "three-layer-flat" / "truth.txt").string(),
                       "Three flat layers, 4.5 m and 8 m thick, times without noise");
  return 0;
}
