// Feeds arbitrary bytes to the .sgt parser (pyGIMLi's unified data format).
// The first byte chooses the file's time unit; the rest is the file's text.
// The program's own exceptions are expected outcomes; anything else (a
// crash, a sanitizer report, a hang, another exception, running out of
// memory on a count the bytes cannot hold) is a finding, and so is a survey
// that breaks the reader's promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "fuzz_checks.h"
#include "survey/sgt_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  stratovel::SgtOptions options;
  options.FileTimeUnit =
      (data[0] & 1) != 0 ? stratovel::TimeUnit::Milliseconds : stratovel::TimeUnit::Seconds;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    stratovel::LoadReport report;
    const stratovel::Survey survey =
        stratovel::ParseSgtText(text, "/fuzz/input.sgt", options, &report);
    stratovel::fuzz::CheckSurvey(survey, report);
    if (survey.SourceZ.size() != survey.SourceXY.size()) __builtin_trap();
    if (survey.ReceiverZ.size() != survey.ReceiverXY.size()) __builtin_trap();
    for (double z : survey.ReceiverZ)
      if (!std::isfinite(z)) __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
