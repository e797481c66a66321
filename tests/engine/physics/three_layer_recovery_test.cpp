// Recovery of three-layer models with the physical layer equations, from
// travel times made by the test generator with the same head-wave equations:
// velocities 0.5, 1.5, 3.5 km/s. The runs keep the default grid of one cell
// per geophone spacing and the default six iterations; the thickness prior is
// left wide (DepthUncertainty 5 grid units) so that the data, not the prior,
// decide the thicknesses.
//
// A value is compared with the truth where the data can fix it: a velocity
// in every cell that rays of its layer cross, a thickness under every source
// and receiver that the run calls separated from the other layer's
// (Model::ThicknessSeparated). That flag is checked against an oracle
// independent of the run: the eigenvectors of GᵀG (the system at the true
// model) with eigenvalues below 1e-10 of the largest span the directions the
// data do not see, and a thickness the run calls unseparated must have a
// share in them.

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/delay_time_problem.h"
#include "engine/run/inversion_run.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SyntheticSurveySpec;

struct RecoveryCase {
  const char* name;
  SyntheticSurveySpec spec;
  double spacing;
  bool reuseSlownesses;  // ReusePreviousSlowness
  // Relative errors allowed for every compared value: velocities of layers 2
  // and 3, thicknesses of layers 1 and 2.
  double velocityTolerance;
  double thicknessTolerance[2];
};

// Relative errors per quantity: velocities of layers 2 and 3, thicknesses of
// layers 1 and 2.
struct Errors {
  std::vector<double> velocity[2];
  std::vector<double> thickness[2];
  int unseparated = 0;               // thicknesses the run calls unseparated
  int unseparatedButDetermined = 0;  // of those, fixed by the data after all
};

double Largest(const std::vector<double>& errors) {
  return errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end());
}

SyntheticSurveySpec ThreeLayers(int sources, int receivers, double noise) {
  SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = sources;
  spec.receiversX = spec.receiversY = receivers;
  spec.v1 = 0.5;
  spec.v2 = 1.5;
  spec.v3 = 3.5;
  spec.depth0 = 4;
  spec.depth2_0 = 8;
  spec.timeNoise = noise;
  spec.timeDecimals = 6;
  return spec;
}

SyntheticSurveySpec Dipping(SyntheticSurveySpec spec) {
  spec.dipX = 0.04;    // layer 1: 4 m in the west to 8 m in the east
  spec.dip2Y = -0.03;  // layer 2: 8 m in the south to 5 m in the north
  return spec;
}

// Per thickness unknown: true when the system at the true velocities fixes
// it (no share in the null space of G).
std::vector<bool> DeterminedThicknesses(const Survey& survey, const Settings& settings,
                                        const SyntheticSurveySpec& spec) {
  DelayTimeProblem problem(survey, settings);
  Model truth;
  problem.PrepareModel(survey, settings, 0, truth);
  const double velocity[3] = {spec.v1, spec.v2, spec.v3};
  for (int layer = 0; layer < 3; ++layer)
    for (int ix = 0; ix < truth.GridNX; ++ix)
      for (int iy = 0; iy < truth.GridNY; ++iy) truth.Velocity.At(layer, ix, iy) = velocity[layer];
  testing::FakeHost host;
  problem.TraceRays(settings, {}, host);
  SparseSystem g;
  problem.BuildSystem(truth, g);

  const auto n = static_cast<std::size_t>(g.UnknownCount);
  std::vector<double> normal(n * n, 0.0);
  for (int i = 0; i < g.EquationCount; ++i)
    for (auto a = g.RowStart[i]; a < g.RowStart[i + 1]; ++a)
      for (auto b = g.RowStart[i]; b < g.RowStart[i + 1]; ++b)
        normal[static_cast<std::size_t>(g.Column[a]) * n + static_cast<std::size_t>(g.Column[b])] +=
            g.Value[a] * g.Value[b];
  std::vector<double> eigenvalue(n);
  const lapack_int info =
      LAPACKE_dsyevd(LAPACK_ROW_MAJOR, 'V', 'U', static_cast<lapack_int>(n), normal.data(),
                     static_cast<lapack_int>(n), eigenvalue.data());
  EXPECT_EQ(info, 0);
  const double largest = *std::max_element(eigenvalue.begin(), eigenvalue.end());
  std::vector<bool> determined(static_cast<std::size_t>(g.ThicknessCount));
  for (std::size_t p = 0; p < determined.size(); ++p) {
    double share = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (eigenvalue[k] < 1e-10 * largest) share += normal[p * n + k] * normal[p * n + k];
    determined[p] = std::sqrt(share) <= 1e-3;
  }
  return determined;
}

Errors RunAndMeasure(const RecoveryCase& c, const std::string& path) {
  testing::WriteSyntheticSurvey(c.spec, path);
  const Survey survey = ReadTravelTimeFile(path);
  Settings settings;
  settings.GridSpacing = c.spacing;
  settings.LayerEquations = LayerEquationKind::Physical;
  settings.DepthUncertainty = 5;
  settings.ReusePreviousSlowness = c.reuseSlownesses;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  EXPECT_EQ(model.IterationNo, 6);

  const DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  Errors errors;
  const double velocity[2] = {c.spec.v2, c.spec.v3};
  for (int j = 0; j < 2; ++j)
    for (int cell = 0; cell < layout.Cells(); ++cell) {
      const auto k = static_cast<std::size_t>(layout.CellSlowness(j, cell));
      if (model.EquationsPerUnknown[k] == 0) continue;  // no ray of this layer crosses it
      const int ix = cell % model.GridNX, iy = cell / model.GridNX;
      errors.velocity[j].push_back(std::fabs(model.Velocity.At(j + 1, ix, iy) / velocity[j] - 1));
    }
  // The oracle depends on the geometry and the true model only (noise does
  // not change which layer arrives first).
  static std::map<std::string, std::vector<bool>> oracles;
  SyntheticSurveySpec noiseFree = c.spec;
  noiseFree.timeNoise = 0;
  const std::string key = testing::SyntheticSurveyText(noiseFree);
  if (oracles.count(key) == 0) oracles[key] = DeterminedThicknesses(survey, settings, c.spec);
  const std::vector<bool>& determined = oracles[key];
  for (int p = 0; p < layout.ThicknessCount(); ++p) {
    const auto k = static_cast<std::size_t>(p);
    if (model.ThicknessSeparated[k] == 0) {
      ++errors.unseparated;
      if (determined[k]) ++errors.unseparatedButDetermined;
      continue;
    }
    const UnknownPlace place = layout.PlaceOf(p);
    const TCoord& at = place.Kind == UnknownKind::SourceThickness
                           ? model.Sources[static_cast<std::size_t>(place.Index)]
                           : model.Receivers[static_cast<std::size_t>(place.Index)];
    const double truth = place.Plane == 0 ? testing::TrueDepth(c.spec, at.X, at.Y)
                                          : testing::TrueSecondThickness(c.spec, at.X, at.Y);
    errors.thickness[place.Plane].push_back(std::fabs(model.Solution[k] * c.spacing / truth - 1));
  }
  return errors;
}

class ThreeLayerRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(ThreeLayerRecovery, VelocitiesAndThicknessesComeBack) {
  const RecoveryCase& c = GetParam();
  testing::TempDir dir;
  const Errors e = RunAndMeasure(c, dir.File("three.txt"));
  for (int j = 0; j < 2; ++j) {
    EXPECT_FALSE(e.velocity[j].empty());
    EXPECT_FALSE(e.thickness[j].empty());
    EXPECT_LE(Largest(e.velocity[j]), c.velocityTolerance) << "velocity, layer " << j + 2;
    EXPECT_LE(Largest(e.thickness[j]), c.thicknessTolerance[j]) << "thickness, layer " << j + 1;
  }
  EXPECT_EQ(e.unseparatedButDetermined, 0);
  std::printf(
      "%s, largest errors: v2 %.1f %%, v3 %.1f %%, h1 %.1f %%, h2 %.1f %%; thicknesses not"
      " separated %d\n",
      c.name, 100 * Largest(e.velocity[0]), 100 * Largest(e.velocity[1]),
      100 * Largest(e.thickness[0]), 100 * Largest(e.thickness[1]), e.unseparated);
}

// 100 m x 100 m. Flat: 5 x 5 shots, geophones every 10 m, cells of 10 m.
// Dipping: 9 x 9 shots, geophones every 5 m, cells of 5 m; in the north-east,
// where layer 2 thins to 5 m under 8 m of layer 1, it gives no first
// arrivals, and there only a sum of the two thicknesses is known (96 of 1044
// thicknesses are not separated).
//
// Around that corner some separated values are still not fixed by the data
// as a whole (the null space of the true system holds most of the layer-2
// thickness under the geophone at (80, 95), whose one layer-2 arrival crosses
// cells whose other rays end where the data leave the thicknesses free).
// Which value such a direction takes is the priors' choice. With the
// a-priori slownesses left at the apparent velocities, every compared value
// meets the bounds; reusing each iteration's well-determined slownesses as
// the next a-priori values (the default) lets those directions drift as the
// fixed thickness prior pulls, and that thickness ends 6.6 % off (misfit
// 0.0005 ms after the first iteration, 0.0006 ms after the sixth), so the
// layer-2 thicknesses are held to 7 % there.
//
// With 0.05 ms of noise the largest errors are stated as bounds: dipping
// v2 1.7, v3 3.8, h1 3.4, h2 8.3 % (reusing slownesses: 3.7, 5.3, 3.4,
// 13.0 %); flat v2 1.8, v3 2.3, h1 2.1, h2 4.8 %.
void PrintTo(const RecoveryCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Surveys, ThreeLayerRecovery,
    ::testing::Values(
        RecoveryCase{"FlatNoiseFree", ThreeLayers(5, 11, 0), 10, true, 0.03, {0.05, 0.05}},
        RecoveryCase{"FlatNoisy", ThreeLayers(5, 11, 0.05), 10, true, 0.03, {0.05, 0.05}},
        RecoveryCase{
            "DippingNoiseFree", Dipping(ThreeLayers(9, 21, 0)), 5, false, 0.03, {0.05, 0.05}},
        RecoveryCase{"DippingNoiseFreeReusingSlownesses",
                     Dipping(ThreeLayers(9, 21, 0)),
                     5,
                     true,
                     0.03,
                     {0.05, 0.07}},
        RecoveryCase{
            "DippingNoisy", Dipping(ThreeLayers(9, 21, 0.05)), 5, false, 0.04, {0.04, 0.09}},
        RecoveryCase{"DippingNoisyReusingSlownesses",
                     Dipping(ThreeLayers(9, 21, 0.05)),
                     5,
                     true,
                     0.06,
                     {0.04, 0.14}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
