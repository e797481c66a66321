#pragma once
// Elevation files: points of the ground surface, one "x y z" per line in
// file distance units (the survey's), for surveys whose own file has no
// elevations. The numbers of a line are separated by blanks, tabs or commas
// (so a CSV file of three columns is read too) and written as the
// travel-time file's numbers are (common/number_reader.h). At most one comma
// stands between two numbers and none before the first: an empty field, as
// in "10,,20,30", is refused; commas after the last number are ignored.
// Everything from "#" to the end of a line is a comment; blank lines are
// ignored.
//
//   # site levelling, m
//   0, 0, 101.25
//   10  0  101.5
//
// Throws FileFormatError (file, line, column, offending text) for a line
// that holds something other than three numbers, InputOutputError when the
// file cannot be read or holds no point.

#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

std::vector<SurfacePoint> ReadElevationFile(const std::string& path);
std::vector<SurfacePoint> ParseElevationText(const std::string& text, const std::string& path);

}  // namespace stratovel
