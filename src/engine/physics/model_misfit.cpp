/*
 * Measures how well a model explains the picked arrival times and puts the result into words. One
 * shared loop forms the root mean square of the residuals, against either the solved or the
 * forward times, over the picks a selection accepts. MisfitOfPicks gathers these figures overall,
 * per layer and per shot, and MisfitReport formats the latest entry of the model's history.
 */
#include "engine/physics/model_misfit.h"

#include <cmath>
#include <cstdio>

#include "survey/vocabulary.h"

namespace stratovel {
namespace {

// The callback stores the residual in r and returns whether the pick has a modelled time; picks
// without one count neither in the sum nor in Count.
template <typename Residual>
RmsFigure RmsOf(const Model& model, const PickSelection& selection, Residual residual) {
  double sum = 0.0;
  RmsFigure figure;
  for (const ArrivalFit& fit : model.Fit) {
    if (!selection.Accepts(fit)) continue;
    double r = 0.0;
    if (!residual(fit, r)) continue;
    sum += r * r;
    ++figure.Count;
  }
  // Guards the division: with no pick counted, Rms keeps its initial value.
  if (figure.Count > 0) figure.Rms = std::sqrt(sum / figure.Count);
  return figure;
}

std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Takes a fraction: 0.0123 becomes "1.23 %".
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %%", 100.0 * share);
  return text;
}

std::string FigureText(const RmsFigure& figure) {
  return Short(figure.Rms) + " over " + std::to_string(figure.Count);
}

}  // namespace

RmsFigure SolvedRms(const Model& model, const PickSelection& selection) {
  return RmsOf(model, selection, [](const ArrivalFit& fit, double& r) {
    r = fit.Observed - fit.Predicted;
    return fit.Modelled;
  });
}

RmsFigure ForwardRms(const Model& model, const PickSelection& selection) {
  return RmsOf(model, selection, [](const ArrivalFit& fit, double& r) {
    r = fit.Observed - fit.Forward;
    return fit.ForwardModelled;
  });
}

IterationMisfit MisfitOfPicks(const Model& model) {
  IterationMisfit misfit;
  misfit.Refracted = SolvedRms(model);
  misfit.Forward = ForwardRms(model);
  misfit.Picks = static_cast<int>(model.Fit.size());
  // Layers are numbered from 1, so entry k belongs to layer k + 1, as ForwardMisfitText assumes.
  for (int layer = 1; layer <= model.LayerCount; ++layer)
    misfit.ForwardPerLayer.push_back(ForwardRms(model, {.Source = -1, .Layer = layer}));
  for (int s = 0; s < static_cast<int>(model.Sources.size()); ++s)
    misfit.ForwardPerShot.push_back(ForwardRms(model, {.Source = s, .Layer = 0}));
  return misfit;
}

std::string ForwardMisfitText(const IterationMisfit& m) {
  std::string text = FigureText(m.Forward) + " of " + std::to_string(m.Picks) + " picks (";
  for (std::size_t k = 0; k < m.ForwardPerLayer.size(); ++k)
    text += (k == 0 ? "" : ", ") + LayerName(static_cast<int>(k) + 1) + ": " +
            FigureText(m.ForwardPerLayer[k]);
  return text + ")";
}

// Shots are shown from 1; one without a counted pick gets a dash, so that it does not look like a
// perfect fit.
std::string PerShotText(const IterationMisfit& m) {
  std::string text;
  for (std::size_t s = 0; s < m.ForwardPerShot.size(); ++s)
    text += (s == 0 ? "" : ", ") + std::to_string(s + 1) + ": " +
            (m.ForwardPerShot[s].Count > 0 ? Short(m.ForwardPerShot[s].Rms) : std::string("-"));
  return text;
}

std::string MisfitReport(const Model& model) {
  // back() below needs at least one entry.
  if (model.MisfitHistory.empty()) return {};
  const IterationMisfit& m = model.MisfitHistory.back();
  const std::string head = "Iteration " + std::to_string(model.IterationNo);
  std::string text = head + " misfit: refracted picks " + FigureText(m.Refracted) +
                     ", tabulated model " + ForwardMisfitText(m);
  if (m.StepHalvings > 0) text += "; step halved " + std::to_string(m.StepHalvings) + " times";
  // The change figures appear only from the second history entry on.
  if (model.MisfitHistory.size() > 1)
    text += "; model change: thicknesses " + Percent(m.ThicknessChange) + ", slownesses " +
            Percent(m.SlownessChange);
  return text + "\n" + head + " tabulated misfit per shot: " + PerShotText(m);
}

}  // namespace stratovel
