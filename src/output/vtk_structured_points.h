#pragma once
// Legacy VTK file of the model for ParaView: DATASET STRUCTURED_POINTS with
// DIMENSIONS NX NY 1, ORIGIN XMin YMin 0 and SPACING s s 1 (file units, s the
// grid spacing), and POINT_DATA holding "FIELD FieldData <count>" with one
// array "<name> 1 <NX*NY> double" per given quantity, named as the quantity,
// values with x varying fastest. Field arrays are used rather than SCALARS
// because VTK's reader keeps only the first SCALARS array unless told to read
// them all.
//
// The file is of type BINARY: the header lines are text, the values
// big-endian IEEE doubles, each array followed by LF. Binary is used because
// a node without a value is written as NaN, which ParaView shows in its NaN
// colour (blank), and VTK's reader of ASCII files cannot read NaN.
// Throws InputOutputError naming the file when it cannot be written.

#include <string>
#include <vector>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

void WriteVtkStructuredPoints(const std::string& path, const Model& model,
                              const std::vector<ModelQuantity>& quantities);

}  // namespace stratovel
