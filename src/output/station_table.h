#pragma once
// The thicknesses under each source and receiver as the run solved them,
// one per station. The result table and the node exports hold one value per
// grid node, so where several stations fall into one cell only one of their
// values is there; this table keeps all of them, at the stations' own
// positions.
//
// Tab-separated, LF line ends: a header
//   kind  number  x  y  z  d0  std_d0  ...  d<B-1>  std_d<B-1>
// (B = boundaries), then one line per station: kind "source" or
// "receiver", its number (1-based, sources in file order, receivers by
// receiver number), position and elevation, and per boundary its thickness
// and deviation. A source tied to a receiver shares its thicknesses and
// has no line of its own. Lengths in file distance units, numbers by FormatReal; a
// thickness solved negative is -1, as in the result table; z is left empty
// for a survey without elevations. With flagColumns, flag_d0 ...
// flag_d<B-1> follow: each thickness' flag code (survey/value_flags.h,
// 0 = data .. 4 = no coverage; -1 where it is -1 or has no flag).
// Throws InputOutputError naming the file when it cannot be written.

#include <optional>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

enum class StationKind { Source, Receiver };

struct StationThickness {
  StationKind Kind = StationKind::Source;
  int Number = 0;
  TCoord Position;
  std::optional<double> Z;
  std::vector<double> Thickness;     // one per boundary
  std::vector<double> ThicknessStd;  // one per boundary
  std::vector<int> Flag;             // one per boundary: FlagCode, or -1
  // One per boundary: whether the data determine the thickness (its flag is
  // data, survey/value_flags.h); empty when not known. Not written to the
  // table.
  std::vector<bool> Constrained;
};

std::string StationTableText(const std::vector<StationThickness>& stations, int boundaries,
                             bool flagColumns = false);
void WriteStationTable(const std::string& path, const std::vector<StationThickness>& stations,
                       int boundaries, bool flagColumns = false);

}  // namespace stratovel
