#pragma once
// The residual of every pick against a model's forward-modelled times
// (ArrivalFit::Forward): tab-separated, LF line ends, a header
//   shot  source_x  source_y  receiver  receiver_x  receiver_y  layer  offset
//   observed  forward  residual
// then one line per pick in the survey's order: the shot and receiver
// numbers (1-based, as in the station table), their positions, the layer,
// the source-receiver distance, the observed and the forward-modelled time
// and observed - forward. A pick the model cannot give a time for has its
// forward and residual fields empty. File units, numbers by FormatReal.
// Throws InputOutputError naming the file when it cannot be written (atomic,
// common/output_file.h).

#include <string>

#include "survey/model.h"

namespace stratovel {

std::string PickResidualText(const Model& model);
void WritePickResiduals(const std::string& path, const Model& model);

}  // namespace stratovel
