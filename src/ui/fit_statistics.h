#pragma once
// How well the last model explains the picks: misfit figures over the
// arrivals that the model predicts (Model::Fit entries with Modelled set;
// direct waves have no prediction). Residual = observed − predicted, in the
// file's time unit.

#include <vector>

#include "engine/physics/model_misfit.h"
#include "survey/model.h"

namespace stratovel {

// Count: the modelled arrivals it was taken over (SolvedRms, model_misfit.h).
using RmsSummary = RmsFigure;

// Root mean square residual of one source's modelled arrivals (source: index
// into Model::Sources; any other value gives Count 0).
RmsSummary SourceRms(const Model& model, int source);

// Root mean square residual of all modelled arrivals.
RmsSummary SurveyRms(const Model& model);

struct ReceiverResidual {
  double Mean = 0.0;  // meaningless when Count is 0
  int Count = 0;
};

// Mean residual at every receiver position (indexed as Model::Receivers)
// over the modelled arrivals of one source (index into Model::Sources), or
// of all sources when source is kAllSources.
constexpr int kAllSources = -1;
std::vector<ReceiverResidual> MeanResidualByReceiver(const Model& model, int source = kAllSources);

// The layer numbers that occur among the arrivals, ascending.
std::vector<int> ArrivalLayers(const Model& model);

}  // namespace stratovel
