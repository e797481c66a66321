#include "survey/survey_elevations.h"

#include <utility>

#include "survey/surface_interpolation.h"

namespace stratovel {

void AttachElevations(Survey& survey, std::vector<SurfacePoint> points) {
  const SurfaceInterpolator surface(points);
  survey.SourceZ.clear();
  for (const TCoord& source : survey.SourceXY)
    survey.SourceZ.push_back(surface.At(source.X, source.Y));
  // Records at one receiver position share its elevation.
  survey.ReceiverZ.assign(survey.ReceiverXY.size(), 0.0);
  for (std::size_t i = 0; i < survey.ReceiverXY.size(); ++i) {
    const auto first =
        i < survey.TimeData.size() ? static_cast<std::size_t>(survey.TimeData[i].FirstRecord) : i;
    survey.ReceiverZ[i] = first < i ? survey.ReceiverZ[first]
                                    : surface.At(survey.ReceiverXY[i].X, survey.ReceiverXY[i].Y);
  }
  survey.ElevationPoints = std::move(points);
}

std::vector<SurfacePoint> GroundPoints(const Survey& survey) {
  if (!survey.ElevationPoints.empty()) return survey.ElevationPoints;
  std::vector<SurfacePoint> points;
  if (!survey.HasElevations()) return points;
  for (std::size_t s = 0; s < survey.SourceXY.size() && s < survey.SourceZ.size(); ++s)
    points.push_back({survey.SourceXY[s].X, survey.SourceXY[s].Y, survey.SourceZ[s]});
  for (std::size_t i = 0; i < survey.ReceiverXY.size() && i < survey.ReceiverZ.size(); ++i) {
    const bool firstAtPosition = i >= survey.TimeData.size() ||
                                 static_cast<std::size_t>(survey.TimeData[i].FirstRecord) == i;
    if (firstAtPosition)
      points.push_back({survey.ReceiverXY[i].X, survey.ReceiverXY[i].Y, survey.ReceiverZ[i]});
  }
  return points;
}

void SetGroundSurface(Model& model, const std::vector<SurfacePoint>& points) {
  if (points.empty() || model.GridNX <= 0 || model.GridNY <= 0) {
    model.SurfaceElevation = Grid3();
    return;
  }
  const SurfaceInterpolator surface(points);
  model.SurfaceElevation = Grid3(1, model.GridNX, model.GridNY, 0.0);
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy)
      model.SurfaceElevation.At(0, ix, iy) =
          surface.At(model.XMin + ix * model.GridSpacing, model.YMin + iy * model.GridSpacing);
}

}  // namespace stratovel
