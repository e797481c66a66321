#include "survey/settings.h"

namespace stratovel {

double SinglePrecision(double v) {
  return static_cast<double>(static_cast<float>(v));
}

}  // namespace stratovel
