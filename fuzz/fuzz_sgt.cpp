// Feeds arbitrary bytes to the .sgt parser (pyGIMLi's unified data format).
// The first byte chooses the file's time unit (bit 0) and whether further
// columns are asked for by name (bit 1: "origin", and "spread" as a time);
// the rest is the file's text.
// The program's own exceptions are expected outcomes; anything else (a
// crash, a sanitizer report, a hang, another exception, running out of
// memory on a count the bytes cannot hold) is a finding, and so is a survey
// that breaks the reader's promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    std::vector<stratovel::SgtColumn> columns{{"origin", {}, false}, {"spread", {}, true}};
    const bool further = (data[0] & 2) != 0;
    const stratovel::Survey survey = stratovel::ParseSgtText(text, "/fuzz/input.sgt", options,
                                                             &report, further ? &columns : nullptr);
    stratovel::fuzz::CheckSurvey(survey, report);
    for (const stratovel::SgtColumn& column : columns) {
      if (!further || column.Name.empty()) {
        if (!column.Values.empty()) __builtin_trap();
        continue;
      }
      if (column.Values.size() != survey.TimeData.size()) __builtin_trap();
      for (double value : column.Values)
        if (!std::isfinite(value)) __builtin_trap();
    }
    if (survey.SourceZ.size() != survey.SourceXY.size()) __builtin_trap();
    if (survey.ReceiverZ.size() != survey.ReceiverXY.size()) __builtin_trap();
    for (double z : survey.ReceiverZ)
      if (!std::isfinite(z)) __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
