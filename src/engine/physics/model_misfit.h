#pragma once
// The misfit figures of a model's picks (Model::Fit), each with one
// meaning; residual = observed - modelled, file time units:
//  - SolvedRms: the solved system's prediction (ArrivalFit::Predicted) over
//    the refracted picks it models. The printed "Iteration N, RMS: X" is the
//    same residual over all the system's equations, where every direct-wave
//    row is 0, so it is smaller by about sqrt(refracted / all equations).
//  - ForwardRms: the times forward-modelled from the model as tabulated
//    (ArrivalFit::Forward, forward_model.h) over every pick it models,
//    direct waves included.
// Each figure over all picks, or over those of one layer or one shot.

#include <string>

#include "survey/model.h"

namespace stratovel {

// A pick selection: every pick, or those of one shot (index into
// Model::Sources) or of one layer (1 = direct waves).
struct PickSelection {
  int Source = -1;  // -1: any
  int Layer = 0;    // 0: any
  bool Accepts(const ArrivalFit& fit) const {
    return (Source < 0 || fit.Source == Source) && (Layer <= 0 || fit.Layer == Layer);
  }
};

RmsFigure SolvedRms(const Model& model, const PickSelection& selection = {});
RmsFigure ForwardRms(const Model& model, const PickSelection& selection = {});

// The figures of the model's last iteration (all but SystemRms and the
// change fields): refracted, forward over all picks, per layer and per shot.
IterationMisfit MisfitOfPicks(const Model& model);

// "0.81 over 714 of 714 picks (layer 1: 0.3 over 154, layer 2: 0.9 over
// 560)": the forward-modelled figures (3 significant digits).
std::string ForwardMisfitText(const IterationMisfit& misfit);
// "1: 0.41, 2: 0.39, 3: -": the forward-modelled RMS of every shot, "-"
// for a shot without modelled picks.
std::string PerShotText(const IterationMisfit& misfit);

// "Iteration N misfit: refracted picks 0.52 over 560, tabulated model 0.81
// over 714 of 714 picks (layer 1: ..., layer 2: ...)", then where the run
// records them "; step halved 2 times" and "; model change: thicknesses
// 1.2 %, slownesses 0.3 %", and on a second line "Iteration N tabulated
// misfit per shot: " PerShotText. File time units.
std::string MisfitReport(const Model& model);

}  // namespace stratovel
