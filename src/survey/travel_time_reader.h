#pragma once
// Reading a travel-time file into a new Survey (file units throughout).
//
// The file is a sequence of records of four numbers a b c d (see
// number_reader.h for what a number is); after the fourth number the rest of
// the line is skipped. d == 0 marks a source line (a, b = source x, y), any
// other d an arrival line (receiver x, y, time c, layer d) belonging to the
// last source line. Blank content after the last record and a UTF-8
// byte-order mark are accepted.
//
// Throws:
//  - FirstLineError when the first record is not a source line;
//  - InputOutputError starting "Invalid input in \"<path>\", line L" for a
//    token that is not a number (with its column and text), a record cut
//    short by the end of the file or an empty file;
//  - InputOutputError naming the file when it cannot be opened or is not a
//    regular file;
//  - InputOutputError when the file has no arrival line, or a layer number
//    (naming its line) is above kMaxLayerNumber or below the 32-bit range.
// A failed read never yields a partial survey.
//
// Legal but suspicious content is reported in a LoadReport (load_checks.h).

#include <string>
#include <vector>

#include "common/errors.h"
#include "survey/load_checks.h"
#include "survey/survey.h"

namespace stratovel {

// "Error in file "<path>". Source coordinate line must be the first one in the file."
class FirstLineError : public InputOutputError {
 public:
  using InputOutputError::InputOutputError;
};

Survey ReadTravelTimeFile(const std::string& path);
Survey ReadTravelTimeFile(const std::string& path, LoadReport& report);

// Parses the file's text; path is used for messages and the name parts.
Survey ParseTravelTimeText(const std::string& text, const std::string& path);
Survey ParseTravelTimeText(const std::string& text, const std::string& path, LoadReport& report);

// Everything a load derives from the records alone: from SourceXY,
// ReceiverXY and each record's Source, Time and Layer (as a travel-time file
// gives them, records grouped by source in file order) it sets the counts,
// the extents, LayerCount, each record's FirstRecord and Receiver, the pair
// list and the name parts of path. Any other reader of surveys passes its
// records through here, so that the survey is the one the equivalent
// travel-time file gives. Throws InputOutputError for no arrival record or a
// layer number beyond the integer range.
void DeriveSurveyGeometry(Survey& survey, const std::string& path);

// Splits a path into the directory (up to and including the last "/") and the
// base name (the rest without its last "." and what follows).
void SplitInputPath(const std::string& path, std::string& directory, std::string& baseName);

// Receiver numbering by first appearance of exactly equal (x, y); fills each
// record's FirstRecord and Receiver and returns the number of distinct
// positions.
int NumberReceivers(const std::vector<TCoord>& receiverXY, TTimeData& timeData);

// The pair list: one record for each distinct receiver position and each
// source standing exactly on it.
TOdpGf FindSourceReceiverPairs(const TTimeData& timeData, const std::vector<TCoord>& receiverXY,
                               const std::vector<TCoord>& sourceXY);

// Quicksort of keys ascending, applying every swap to companion as well; the
// order among equal keys is the one this exact algorithm produces.
void SortByKey(std::vector<double>& keys, std::vector<double>& companion);

double ArrayMax(const std::vector<double>& values);  // values non-empty
double ArrayMin(const std::vector<double>& values);  // values non-empty

}  // namespace stratovel
