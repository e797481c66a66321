#pragma once
// Source and receiver positions for shot records from a survey of the same
// line already at hand (a travel-time or .sgt file with its positions),
// for records whose headers lack them.
//
// Matching: the records, in order of their shot numbers (records of equal
// number in the order given), take the survey's sources in the survey's
// order; the traces of a record, in their order, take the receivers of
// that source's picks in the order of the file. Counts must agree: as
// many records as sources, as many traces in each record as its source has
// picks. A survey that leaves traces unpicked therefore cannot place its
// records; a geometry file (record_settings.h) can.
//
// Example: records 1.dat, 3.dat, 10.dat (shots 1, 3, 10, 24 channels each)
// and a survey of three sources with 24 picks each: 1.dat takes the first
// source, 3.dat the second, 10.dat the third, whatever the order in which
// the files were given; channel k takes the k-th pick's receiver.

#include <cstddef>
#include <string>
#include <vector>

#include "records/shot_record.h"
#include "survey/survey.h"

namespace stratovel {

// What the matching needs to know of a record.
struct GatherOutline {
  std::string Path;
  int ShotNumber = 0;
  std::size_t TraceCount = 0;
};
GatherOutline OutlineOf(const ShotGather& gather);

struct GatherGeometry {
  RecordPosition Source;
  std::vector<RecordPosition> Receivers;  // one per trace
  bool HasElevations = false;             // Z from the survey; else the record's Z stays
};

// One geometry per outline, in the outlines' order. Throws InputOutputError
// when the counts differ, naming the survey, the record and both counts:
//   The survey "line.sgt" has 9 shots, but 10 shot records are open
//   Shot 8 ("8.dat", 24 traces) would take source 7 of the survey "line.sgt",
//   which has 21 picks: its positions need a pick on every trace
std::vector<GatherGeometry> GeometryFromSurvey(const Survey& survey,
                                               const std::vector<GatherOutline>& gathers);

// Sets the positions of the gather's traces (x, y; z where the survey has
// elevations). geometry has one receiver per trace of gather.
void ApplyGeometry(const GatherGeometry& geometry, ShotGather& gather);

}  // namespace stratovel
