#pragma once
// Why a value of the model can or cannot be trusted: one reason per
// velocity v<k> of a cell (k >= 1) and per thickness d<k> at a node, the
// first of these that applies:
//
//   reason              velocity v<k> of cell (ix, iy)
//                       thickness d<k> at node (ix, iy)
//   NoCoverage          no ray crosses the cell in layer k
//                       no arrival's equation holds a delay term on it
//   OutsideBounds       rays cross the cell, but the solved slowness was not
//                       positive or its velocity fell outside [MinVelocity,
//                       MaxVelocity]: the a-priori velocity stands in, with
//                       deviation Settings::RejectedVelocityStd
//                       (does not apply: a negative thickness has no value)
//   NotFasterThanAbove  v<k> <= v<k-1> in the cell, which a refraction
//                       along the top of layer k cannot show
//                       every delay term on it is 0: layer k+2 is not faster
//                       than layer k+1 there, so no delay can be formed
//   PriorOnly           the slowness' posterior deviation (std_v<k>) is above
//                       Model::Priors.PriorOnlyRatio times the a-priori one
//                       the thickness is fixed only in a sum with another
//                       layer's (Model::SeparatedPerNode is 0), or its
//                       deviation is above that ratio times the a-priori one
//   Data                none of these: the data determine the value
//
// Exports and the result tables' flag columns write the code FlagCode (0 for
// Data to 4 for NoCoverage). The top layer's velocity v0, from the direct
// waves, is always Data. A model without coverage grids (built by hand, or
// before its first iteration) flags no value as NoCoverage; without known
// priors (Model::Priors 0) none as PriorOnly. Nothing here throws.
//
// Example: a cell crossed by 400 rays whose solved velocity 9 km/s lies
// above MaxVelocity 6 is OutsideBounds, a cell no ray crosses NoCoverage,
// although both hold the a-priori velocity.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "survey/model.h"

namespace stratovel {

enum class ValueFlag { Data, PriorOnly, OutsideBounds, NotFasterThanAbove, NoCoverage };

constexpr int kValueFlagCount = 5;

// 0 (Data) .. 4 (NoCoverage), as the exports write it.
int FlagCode(ValueFlag flag);

// Short words for counts and legends: "data", "prior only", "outside the
// velocity bounds", "not faster than the layer above", "no coverage".
const char* FlagName(ValueFlag flag);

// What the flag means for v<layer> (velocity true) or d<layer>, one line for
// a readout, e.g. "no ray crosses the cell in layer 2".
std::string FlagReason(ValueFlag flag, bool velocity, int layer);

// What the rule reads of one cell's velocity v<k>, k >= 1.
struct CellEvidence {
  double Velocity = -1.0;       // v<k>, file units
  double VelocityAbove = -1.0;  // v<k-1> in the cell; -1: none
  double SlownessStd = 0.0;     // std_v<k> as stored
  std::optional<double> Rays;   // rays crossing the cell; none: no coverage known
};

// What the rule reads of one node's thickness d<k>.
struct NodeEvidence {
  double ThicknessStd = 0.0;             // std_d<k>, grid units
  std::optional<double> DelayTerms;      // equations holding a delay term on it
  std::optional<double> DelayEquations;  // of those, with a non-zero coefficient
  std::optional<double> SeparatedCount;  // its stations whose thickness is separated
};

ValueFlag CellFlag(const CellEvidence& cell, const ValuePriors& priors);
ValueFlag NodeFlag(const NodeEvidence& node, const ValuePriors& priors);

// The flag of v<layer> at cell (ix, iy), or of d<boundary> at node (ix,
// iy); no value where the model holds no such value (-1, not finite, or
// outside its grids).
std::optional<ValueFlag> VelocityFlag(const Model& model, int layer, int ix, int iy);
std::optional<ValueFlag> ThicknessFlag(const Model& model, int boundary, int ix, int iy);

// The flag of one station's thickness, by its unknown in the model's
// Solution (the station table's values, which a node's row may not hold
// where stations share a cell): read from Model::TermsPerUnknown,
// EquationsPerUnknown, ThicknessSeparated and SolutionStd. No value where
// the solved thickness is negative (written -1) or the model holds no such
// unknown.
std::optional<ValueFlag> StationThicknessFlag(const Model& model, int unknown);

// How many values of one quantity carry each flag, over the model's nodes.
struct FlagCounts {
  std::string Name;                          // "v1", "d0"
  std::array<int, kValueFlagCount> Count{};  // by FlagCode
};

// v1 .. v<L-1>, then d0 .. d<L-2>.
std::vector<FlagCounts> CountFlags(const Model& model);

}  // namespace stratovel
