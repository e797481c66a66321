#pragma once
// Legacy VTK file of the model for ParaView: DATASET STRUCTURED_POINTS whose
// points are the grid nodes and whose cells are the grid cells (see
// model_quantities.h): DIMENSIONS NX+1 NY+1 1, ORIGIN XMin YMin 0 and
// SPACING s s 1 (file units, s the grid spacing). Cell quantities go to
// CELL_DATA NX*NY, node quantities to POINT_DATA (NX+1)*(NY+1) (the last
// column and row of points, which no row of the result table names, hold no
// value); a section is left out when no quantity belongs to it. Each holds
// "FIELD FieldData <count>" with one array "<name> 1 <count> double" per
// quantity, in the given order, values with x varying fastest. Field arrays
// are used rather than SCALARS because VTK's reader keeps only the first
// SCALARS array unless told to read them all.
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
