#pragma once
// The unified data format (.sgt) of pyGIMLi for refraction travel times,
// read into a Survey and written from one.
//
// Layout (everything from "#" to the end of a line is a comment; blank lines
// are ignored; values are separated by blanks or tabs):
//   63 # shot/geophone points       sensor count
//   #x y                            column header of the positions (optional)
//   -4.5  0.9                       one line per sensor
//   ...
//   714 # measurements              data count
//   #s g t                          column header of the data (optional)
//   1  5  0.00455                   shot sensor, geophone sensor (1-based), time
//   ...
//   0                               optional further points (topography), ignored
//
// Positions: columns x, y, z (also x/m, x/mm, ...; any case). Two columns
// (x y or x z) are a profile in pyGIMLi's convention: the second one is the
// elevation, and the survey line lies at y = 0 with that elevation kept.
// Three columns are x, y and elevation z. Without a header the first
// position line's count of values decides (2: profile, 3: x y z).
// Data: columns s, g, t (required; without a header "s g t"), optionally
// err (the pick's uncertainty, in the unit of t unless written "err/ms" or
// "err/s"; 0 or more, 0 for none; into Survey::TimeDeviation), valid (a row
// with valid 0 is left out) and layer (this
// program's own column; without it every pick is layer 1, the direct wave).
// Other columns are ignored. Times in the file are in seconds unless
// FileTimeUnit says milliseconds; the survey holds milliseconds.
//
// The survey is the one the equivalent travel-time file gives: one source
// per shot sensor, in order of the shot's first data row, each followed by
// its picks in data order, passed through DeriveSurveyGeometry. Elevations
// fill SourceZ and ReceiverZ.
//
// The records pass the checks of every survey reader (load_checks.h): a
// layer number beyond kMaxLayerNumber is refused like a bad value, and
// report, when given, receives the load report (fractional or negative
// layers, times of zero or less, direct waves at their own shot, layers
// without picks), located by the data row's line.
//
// Throws FileFormatError (file, line, column, offending text) for a bad
// file, also one whose counts claim more lines than it holds ("the file
// ends after 0 of 100000000 sensor positions"), InputOutputError when it
// cannot be read or holds no pick.

#include <string>
#include <vector>

#include "common/output_file.h"
#include "survey/load_checks.h"
#include "survey/survey.h"

namespace stratovel {

enum class TimeUnit { Seconds, Milliseconds };

struct SgtOptions {
  TimeUnit FileTimeUnit = TimeUnit::Seconds;
};

struct SgtColumn;
// columns, when given, names further data columns to read (by header name,
// any case; IsTime converts them as the times): each gets one value per
// arrival record of the survey, in TimeData's order, and a column that the
// file lacks comes back with its Name emptied and no values.
Survey ReadSgtFile(const std::string& path, const SgtOptions& options = {},
                   LoadReport* report = nullptr, std::vector<SgtColumn>* columns = nullptr);
Survey ParseSgtText(const std::string& text, const std::string& path,
                    const SgtOptions& options = {}, LoadReport* report = nullptr,
                    std::vector<SgtColumn>* columns = nullptr);

// The picks of a survey as .sgt: the distinct positions of its sources and
// receivers as sensors (sorted by x, y, elevation), written "#x y" with the
// elevation as second column when every position has y = 0, else "#x y z";
// then "#s g t layer" ("#s g t err layer" when the survey has pick
// uncertainties), one row per pick grouped by source. Times are
// converted from milliseconds to FileTimeUnit by moving the decimal point,
// so a file read back gives the same doubles. Elevations absent: 0.
// A source without picks has no place in the format and is left out.
std::string SgtText(const Survey& survey, const SgtOptions& options = {});

// A further data column after "layer": one value per arrival record of the
// survey (TimeData's order). A time (ms, like the picks) is converted to
// FileTimeUnit as the times are; any other value is written as it is.
struct SgtColumn {
  std::string Name;  // the header's token, e.g. "err"
  std::vector<double> Values;
  bool IsTime = false;
};
// The same with the columns added to every data row. Throws
// std::invalid_argument for a column whose length is not ArrivalCount.
std::string SgtText(const Survey& survey, const SgtOptions& options,
                    const std::vector<SgtColumn>& columns);
// Writes through OutputFile, as WriteTravelTimeFile does.
void WriteSgtFile(const std::string& path, const Survey& survey, const SgtOptions& options = {},
                  ProtectedTarget protectedTarget = ProtectedTarget::Refuse);

// True when the path ends in ".sgt" (any case). Which reader and writer a
// path takes is decided by SurveyFormatOf (session/survey_file.h).
bool IsSgtPath(const std::string& path);

}  // namespace stratovel
