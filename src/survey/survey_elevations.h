#pragma once
// Elevations of a survey and of a model's grid nodes, all interpolated by
// SurfaceInterpolator (surface_interpolation.h). File distance units.

#include <vector>

#include "survey/model.h"
#include "survey/survey.h"

namespace stratovel {

// Gives every source and receiver of the survey its ground elevation from
// the points of an elevation file, replacing any the survey had, and keeps
// the points in Survey::ElevationPoints. Throws std::invalid_argument when
// points is empty or holds a value that is not finite.
void AttachElevations(Survey& survey, std::vector<SurfacePoint> points);

// The points the ground surface of the survey's site goes through: those of
// an attached elevation file, else every source and distinct receiver
// position with its elevation; empty when the survey has no elevations.
std::vector<SurfacePoint> GroundPoints(const Survey& survey);

// Fills Model::SurfaceElevation with the ground elevation at every grid
// node (GridNX x GridNY) interpolated through points; empties it when there
// are no points.
void SetGroundSurface(Model& model, const std::vector<SurfacePoint>& points);

}  // namespace stratovel
