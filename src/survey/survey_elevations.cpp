/*
 * Carries ground elevations from points to a survey and on to a model's grid. AttachElevations
 * fills the survey, GroundPoints returns the points to build a surface from, and SetGroundSurface
 * samples that surface at the grid nodes.
 */
#include "survey/survey_elevations.h"

#include <utility>

#include "survey/surface_interpolation.h"

namespace stratovel {

void AttachElevations(Survey& survey, std::vector<SurfacePoint> points) {
  // Built first, so that bad points throw before the survey is changed.
  const SurfaceInterpolator surface(points);
  survey.SourceZ = surface.At(survey.SourceXY);
  // Records at one receiver position share the elevation of its first.
  std::vector<TCoord> distinct;
  // firsts[k] is the record whose position is distinct[k].
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < survey.ReceiverXY.size(); ++i) {
    if (!survey.FirstAtReceiverPosition(i)) continue;
    firsts.push_back(i);
    distinct.push_back(survey.ReceiverXY[i]);
  }
  const std::vector<double> elevations = surface.At(distinct);
  survey.ReceiverZ.resize(survey.ReceiverXY.size());
  for (std::size_t k = 0; k < firsts.size(); ++k) survey.ReceiverZ[firsts[k]] = elevations[k];
  // Runs after the first records are filled. With FirstRecord 0, 1, 0 the surface is evaluated for
  // records 0 and 1, and record 2 copies record 0.
  for (std::size_t i = 0; i < survey.ReceiverXY.size(); ++i)
    if (!survey.FirstAtReceiverPosition(i))
      survey.ReceiverZ[i] =
          survey.ReceiverZ[static_cast<std::size_t>(survey.TimeData[i].FirstRecord)];
  survey.ElevationPoints = std::move(points);
}

std::vector<SurfacePoint> GroundPoints(const Survey& survey) {
  // The original points come first, as they can hold detail between the stations.
  if (!survey.ElevationPoints.empty()) return survey.ElevationPoints;
  std::vector<SurfacePoint> points;
  if (!survey.HasElevations()) return points;
  for (std::size_t s = 0; s < survey.SourceXY.size() && s < survey.SourceZ.size(); ++s)
    points.push_back({survey.SourceXY[s].X, survey.SourceXY[s].Y, survey.SourceZ[s]});
  for (std::size_t i = 0; i < survey.ReceiverXY.size() && i < survey.ReceiverZ.size(); ++i) {
    // A source on a receiver still gives two points here; SurfaceInterpolator merges them.
    if (survey.FirstAtReceiverPosition(i))
      points.push_back({survey.ReceiverXY[i].X, survey.ReceiverXY[i].Y, survey.ReceiverZ[i]});
  }
  return points;
}

void SetGroundSurface(Model& model, const std::vector<SurfacePoint>& points) {
  // Clears an earlier surface, and keeps an empty list from reaching the constructor, which would
  // throw.
  if (points.empty() || model.GridNX <= 0 || model.GridNY <= 0) {
    model.SurfaceElevation = Grid3();
    return;
  }
  std::vector<TCoord> nodes;
  nodes.reserve(static_cast<std::size_t>(model.GridNX) * static_cast<std::size_t>(model.GridNY));
  // iy runs fastest, and the loop that stores the results must match: with GridNY = 3, node (1, 2)
  // is entry 5.
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy)
      nodes.push_back({model.XMin + ix * model.GridSpacing, model.YMin + iy * model.GridSpacing});
  const std::vector<double> ground = SurfaceInterpolator(points).At(nodes);
  model.SurfaceElevation = Grid3(1, model.GridNX, model.GridNY, 0.0);
  std::size_t next = 0;
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy) model.SurfaceElevation.At(0, ix, iy) = ground[next++];
}

}  // namespace stratovel
