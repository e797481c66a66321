#pragma once
// The layer assignment's options by name, as the batch tool's
// --assign-option NAME=VALUE takes them:
//   rule=first-break|best-fit   where a side's segments break (first-break:
//                               the first clear slope break; best-fit: the
//                               least-squares cut of earlier versions)
//   min-picks=N                 picks per segment, at least 2 (default 2 for
//                               first-break, 3 for best-fit)
//   min-velocity-ratio=R        least apparent velocity ratio of a segment to
//                               the one before, above 1 (default 1.3)
//   max-direct-offset=X         farthest offset of a direct wave, above 0
//                               (default none)
//   neighbour-ratio=R           flag a side whose crossover differs from each
//                               of its neighbours' by more than R times,
//                               above 1, or 0 for no check (default 2)
//   reciprocal=true|false       one layer for both picks of a reciprocal pair
//                               (default true)
//   sectors=N                   azimuth sectors around a shot, 2 to 36 (8)

#include <string>

#include "survey/layer_assignment.h"

namespace stratovel {

// Sets the named option from its text. Throws SettingError (settings.h)
// naming the option for an unknown name, a value that is not of its kind or
// out of its range.
void SetAssignmentOption(LayerAssignmentOptions& options, const std::string& name,
                         const std::string& value);

// One line per option, as listed above (for --help).
std::string AssignmentOptionHelp();

}  // namespace stratovel
