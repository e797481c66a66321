// Feeds arbitrary bytes to the travel-time file parser. The program's own
// exceptions are expected outcomes; anything else (a crash, a sanitizer
// report, a hang, another exception) is a finding, and so is a survey that
// breaks the reader's promises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "fuzz_checks.h"
#include "survey/travel_time_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    stratovel::LoadReport report;
    const stratovel::Survey survey =
        stratovel::ParseTravelTimeText(text, "/fuzz/input.csv", report);
    stratovel::fuzz::CheckSurvey(survey, report);
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
