#pragma once
// The travel time of every pick forward-modelled from a model as its result
// table holds it: one thickness per grid node (Model::Depth, the value the
// node's line carries, whichever source or receiver of its cell it came
// from) and the velocity of every cell (Model::Velocity). This is the misfit
// a user gets from the exported model, which the solved system's RMS is not:
// the system uses the previous iteration's velocities in its delay terms,
// keeps a value per source and receiver, and gives direct waves no equation.
//
// For a pick of layer L from source S to receiver R, with the straight
// plan-view ray cut into cell segments (ray_tracing.h), h_j(n) the
// thickness of layer j at the node of n's cell (-1, no value, counts as 0)
// and v_k(c) the velocity of layer k in cell c:
//   L = 1        t = sum over segments of length / v_0(cell)
//   L >= 2, physical equations:
//                t = sum_j=0..L-2 [HeadWaveDelay(v_j, v_L-1) h_j at S and at R]
//                    + sum over segments of length / v_L-1(cell)
//   L >= 2, equations as in earlier versions:
//                t = sum_j=0..L-2 [EarlierDelay(v_j, v_j+1) h_j at S and at R
//                    + sum over segments of length / v_j+1(cell)]
// (delay_coefficient.h). Worked example: two layers, v0 = 0.8, v1 = 2.5
// km/s everywhere, h0 = 8 m at both nodes, a shot and a geophone 50 m apart:
//   t = 50/2.5 + 2·8·sqrt(1/0.8² - 1/2.5²) = 20 + 18.95 = 38.95 ms.
// A pick is not modelled (ForwardModelled false) when its layer is not
// 1..LayerCount, an end lies outside the model's grid, a velocity its ray
// needs is not above 0, or its time is not a finite number.

#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// The survey's picks into model.Sources, model.Receivers (the position of
// each receiver's first record) and model.Fit (observed times, distances,
// layers; no prediction yet).
void RecordSurveyPicks(const Survey& survey, Model& model);

// ArrivalFit::Forward and ForwardModelled of every pick in model.Fit, from
// the model's grids (file time units). Needs the geometry fields of the
// model (GridSpacing, GridXMin, GridYMin, GridNX, GridNY, LayerCount).
void ForwardModelPicks(Model& model, LayerEquationKind equations);

}  // namespace stratovel
