#pragma once
// Writing a survey's picks as a travel-time file that the reader turns back
// into the same survey: for each source in order a source line "x y 0 0",
// then its arrival lines "x y time layer" in record order. Every number is
// written in the shortest form that reads back as the same double. Times
// are the times as read (RawTime); elevations are not part of this format.

#include <cstddef>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "survey/survey.h"

namespace stratovel {

std::string TravelTimeText(const Survey& survey);

// Writes through OutputFile (a temporary file renamed into place; a
// protected file is replaced only when protectedTarget says so); throws
// InputOutputError naming the file.
void WriteTravelTimeFile(const std::string& path, const Survey& survey,
                         ProtectedTarget protectedTarget = ProtectedTarget::Refuse);

// The record indices grouped by source (sources in order, records of one
// source in record order).
std::vector<std::size_t> RecordsBySource(const Survey& survey);

}  // namespace stratovel
