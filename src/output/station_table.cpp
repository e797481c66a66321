/*
 * Builds a tab-separated table of stations in which the caller's boundary count, not the length of
 * a station's own lists, sets the number of columns. Lists that are too short are padded, so each
 * line has as many fields as the header.
 */
#include "output/station_table.h"

#include <cstddef>

#include "common/format_real.h"
#include "common/output_file.h"

namespace stratovel {

std::string StationTableText(const std::vector<StationThickness>& stations, int boundaries,
                             bool flagColumns) {
  std::string text = "kind\tnumber\tx\ty\tz";
  // Tabs go before the added columns, so a line has no trailing tab: 2 boundaries give 5 + 4
  // fields, or 11 with flags.
  for (int k = 0; k < boundaries; ++k)
    text += "\td" + std::to_string(k) + "\tstd_d" + std::to_string(k);
  if (flagColumns)
    for (int k = 0; k < boundaries; ++k) {
      text += "\tflag_d";
      text += std::to_string(k);
    }
  text += '\n';
  for (const StationThickness& station : stations) {
    text += station.Kind == StationKind::Source ? "source" : "receiver";
    text += '\t' + std::to_string(station.Number);
    text += '\t' + FormatReal(station.Position.X) + '\t' + FormatReal(station.Position.Y) + '\t';
    // The tab before z is already written, so a missing elevation leaves an empty field and later
    // columns stay in place.
    if (station.Z) text += FormatReal(*station.Z);
    for (int k = 0; k < boundaries; ++k) {
      const auto b = static_cast<std::size_t>(k);
      const double thickness = b < station.Thickness.size() ? station.Thickness[b] : -1.0;
      const double deviation = b < station.ThicknessStd.size() ? station.ThicknessStd[b] : 0.0;
      // Any negative thickness becomes exactly -1, while its deviation is written as held.
      text += '\t' + FormatReal(thickness < 0 ? -1.0 : thickness) + '\t' + FormatReal(deviation);
    }
    if (flagColumns)
      for (int k = 0; k < boundaries; ++k) {
        const auto b = static_cast<std::size_t>(k);
        text += '\t';
        text += std::to_string(b < station.Flag.size() ? station.Flag[b] : -1);
      }
    text += '\n';
  }
  return text;
}

void WriteStationTable(const std::string& path, const std::vector<StationThickness>& stations,
                       int boundaries, bool flagColumns) {
  WriteWholeFile(path, StationTableText(stations, boundaries, flagColumns));
}

}  // namespace stratovel
