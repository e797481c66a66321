/*
 * Builds the display names by joining a prefix and a number, turning layer numbers counted from 1
 * into column indices counted from 0.
 */
#include "survey/vocabulary.h"

namespace stratovel {

std::string QuantityName(const char* prefix, int index) {
  return prefix + std::to_string(index);
}

std::string LayerName(int layer) {
  return "layer " + std::to_string(layer);
}

std::string VelocityName(int layer) {
  return QuantityName("v", layer - 1);
}

std::string ThicknessName(int layer) {
  return QuantityName("d", layer - 1);
}

// Meant for layer 2 and deeper; layer 1 would give "z-1".
std::string TopElevationName(int layer) {
  return QuantityName("z", layer - 2);
}

std::string LayerCaption(int layer) {
  return LayerName(layer) + " (" + VelocityName(layer) + ")";
}

}  // namespace stratovel
