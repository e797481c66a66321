#include "survey/settings.h"

namespace stratovel {

double SinglePrecision(double v) {
  return static_cast<double>(static_cast<float>(v));
}

const char* DirectWaveVelocityName(DirectWaveVelocityMode mode) {
  return mode == DirectWaveVelocityMode::AllEstimates ? "all estimates" : "last estimate";
}

bool DirectWaveVelocityFromName(const std::string& name, DirectWaveVelocityMode& mode) {
  if (name == "last estimate" || name == "last") {
    mode = DirectWaveVelocityMode::LastEstimate;
    return true;
  }
  if (name == "all estimates" || name == "all") {
    mode = DirectWaveVelocityMode::AllEstimates;
    return true;
  }
  return false;
}

}  // namespace stratovel
