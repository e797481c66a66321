#pragma once
// One row of the known-velocity table as the user typed it; the run checks
// and converts it (run_checks.h).

#include <string>

namespace stratovel {

// One row of the known-velocity table, as the user typed it.
struct KnownVelocityRow {
  std::string X;         // file units
  std::string Y;         // file units
  std::string Velocity;  // file velocity units
  std::string Layer;     // layer number (2..LayerCount addresses an unknown)
};

}  // namespace stratovel
