#pragma once
// The checks that every survey reader (the travel-time file, .sgt) applies
// to its records, and the one load report they give: legal but suspicious
// content, counted and located by the first line it occurs on, e.g.
//   "2 direct-wave arrivals have a time of zero or less and give no
//    velocity; skipped (first on line 14)."
// A reader feeds each record to RecordChecks in any order (the report names
// the lowest line) and asks for the report once the survey is built.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

// The largest layer number a file may use: each layer adds a plane of
// unknowns for every cell, source and receiver, so larger numbers are typing
// errors, not surveys.
inline constexpr int kMaxLayerNumber = 100;

// Whether a survey may hold this layer number (as read): its whole part at
// most kMaxLayerNumber and within the 32-bit range. Readers refuse others,
// naming the file, line and value.
bool LayerNumberSupported(double layer);

// Something a loaded file holds that is legal but probably not meant.
struct LoadWarning {
  enum class Kind {
    RecordOverLineBreak,        // a record's four numbers span more than one line
    JoinedRecords,              // a line with 8 or more numbers: two records on one line
    LayerWithoutArrival,        // a layer 1..LayerCount that no arrival uses
    FractionalLayer,            // a layer number that is not a whole number
    LayerBelowOne,              // a layer number below 1 (0.5, -2, ...)
    RefractedTimeNotPositive,   // a refracted arrival (layer >= 2) with time <= 0
    DirectWaveTimeNotPositive,  // a direct wave (layer 1) away from its source with time <= 0
    DirectWaveAtSource,         // a direct-wave record whose receiver is the source
    SourceWithoutArrival,       // a source line followed directly by another (or the end)
  };
  Kind Type;
  int Count = 0;            // records (or layers) concerned
  long long FirstLine = 0;  // line of the first such record; 0 for layers
  std::string Text;         // the sentence shown to the user
};

struct LoadReport {
  std::vector<LoadWarning> Warnings;  // in the order of Kind, only those that occur
};

class RecordChecks {
 public:
  // lineOf turns the position `at` a reader passes with a record (a byte
  // offset, or the line number itself) into its line number; it is called
  // once per kind of warning, when the report is made.
  explicit RecordChecks(std::function<long long(std::size_t)> lineOf);

  // Structural findings of the travel-time format.
  void RecordOverLineBreak(std::size_t at);
  void JoinedRecords(std::size_t at);
  void SourceWithoutArrival(std::size_t at);

  // One arrival record of the source at `source`: time and layer as read.
  void Arrival(std::size_t at, const TCoord& source, const TCoord& receiver, double time,
               double layer);

  // The report on the survey built from the records (its layers are
  // counted for LayerWithoutArrival).
  LoadReport Report(const Survey& survey) const;

 private:
  struct Tally {
    int Count = 0;
    std::size_t First = 0;
    void Add(std::size_t at);
  };
  std::function<long long(std::size_t)> lineOf_;
  Tally overLineBreak_, joined_, fractional_, belowOne_, timeNotPositive_, directTimeNotPositive_,
      directAtSource_, sourceAlone_;
};

}  // namespace stratovel
