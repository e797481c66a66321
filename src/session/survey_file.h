#pragma once
// Survey files by their extension, decided here alone: a name ending in
// ".sgt" (any case) is pyGIMLi's unified data format (sgt_file.h), any other
// name a travel-time file (travel_time_reader.h, travel_time_writer.h).
// The window, the batch tool and their picks commands all read and write
// surveys through these functions.

#include <string>
#include <vector>

#include "common/output_file.h"
#include "survey/sgt_file.h"
#include "survey/survey.h"
#include "survey/travel_time_reader.h"

namespace stratovel {

enum class SurveyFormat { TravelTime, Sgt };

SurveyFormat SurveyFormatOf(const std::string& path);

struct SurveyFileOptions {
  // The unit of the times in a .sgt file (a travel-time file holds
  // milliseconds).
  TimeUnit SgtTimeUnit = TimeUnit::Seconds;
};

// Reads the survey at path with the reader its extension names. report,
// when given, receives the travel-time reader's warnings (a .sgt file gives
// none). Throws what the reader throws: FirstLineError, FileFormatError,
// InputOutputError.
Survey ReadSurveyFile(const std::string& path, const SurveyFileOptions& options = {},
                      LoadReport* report = nullptr);

// Writes the survey's picks to path in the format its extension names,
// through OutputFile. Throws InputOutputError naming the file.
void WriteSurveyFile(const std::string& path, const Survey& survey,
                     const SurveyFileOptions& options = {},
                     ProtectedTarget protectedTarget = ProtectedTarget::Refuse);
// The same with further data columns in a .sgt file (sgt_file.h: one value
// per pick, such as the uncertainty "err"); a travel-time file has no place
// for them and is written without.
void WriteSurveyFile(const std::string& path, const Survey& survey,
                     const SurveyFileOptions& options, const std::vector<SgtColumn>& sgtColumns,
                     ProtectedTarget protectedTarget = ProtectedTarget::Refuse);

}  // namespace stratovel
