/*
 * Routes each read or write of a survey to the .sgt code or the travel-time code, judging by the
 * path alone through SurveyFormatOf. The options' time unit reaches the .sgt branch only.
 */
#include "session/survey_file.h"

#include "survey/travel_time_writer.h"

namespace stratovel {
namespace {

SgtOptions SgtOptionsOf(const SurveyFileOptions& options) {
  SgtOptions sgt;
  sgt.FileTimeUnit = options.SgtTimeUnit;
  return sgt;
}

}  // namespace

SurveyFormat SurveyFormatOf(const std::string& path) {
  return IsSgtPath(path) ? SurveyFormat::Sgt : SurveyFormat::TravelTime;
}

Survey ReadSurveyFile(const std::string& path, const SurveyFileOptions& options,
                      LoadReport* report) {
  if (SurveyFormatOf(path) == SurveyFormat::Sgt) {
    // The .sgt reader takes no report, so the caller's is emptied here; otherwise warnings from an
    // earlier read would seem to belong to this file.
    if (report) *report = LoadReport{};
    return ReadSgtFile(path, SgtOptionsOf(options));
  }
  // Gives the reader a report to fill when the caller passed null; it is dropped on return.
  LoadReport ignored;
  return ReadTravelTimeFile(path, report ? *report : ignored);
}

void WriteSurveyFile(const std::string& path, const Survey& survey,
                     const SurveyFileOptions& options, ProtectedTarget protectedTarget) {
  if (SurveyFormatOf(path) == SurveyFormat::Sgt)
    WriteSgtFile(path, survey, SgtOptionsOf(options), protectedTarget);
  else
    WriteTravelTimeFile(path, survey, protectedTarget);
}

void WriteSurveyFile(const std::string& path, const Survey& survey,
                     const SurveyFileOptions& options, const std::vector<SgtColumn>& sgtColumns,
                     ProtectedTarget protectedTarget) {
  // The extra columns go in through SgtText, so the complete text exists before WriteWholeFile is
  // called.
  if (SurveyFormatOf(path) == SurveyFormat::Sgt)
    WriteWholeFile(path, SgtText(survey, SgtOptionsOf(options), sgtColumns), protectedTarget);
  else
    WriteTravelTimeFile(path, survey, protectedTarget);
}

}  // namespace stratovel
