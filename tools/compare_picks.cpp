// Compares two pick files (.sgt in seconds, or travel-time files) pick by
// pick: how many of the reference's picks the candidate has, how many lie
// within 1 and 2 ms, and the median difference. Given the shot records the
// picks were made on, it also checks each set on its own (pick_checks.h):
// the phase between neighbouring traces and the reciprocal times.
//   compare_picks CANDIDATE REFERENCE [RECORDS...]
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/user_message.h"
#include "records/pick_checks.h"
#include "records/pick_comparison.h"
#include "records/pick_matching.h"
#include "records/record_reader.h"
#include "records/record_settings.h"
#include "session/survey_file.h"

namespace {

void PrintChecks(const char* name, const std::string& path,
                 const std::vector<stratovel::ShotGather>& gathers) {
  using namespace stratovel;
  const MatchedPicks matched = MatchPicks(ReadPickFile(path), gathers, 1.0);
  NeighbourLags lags;
  std::vector<PickedTrace> picked;
  for (std::size_t g = 0; g < gathers.size(); ++g) {
    AddNeighbourLags(gathers[g], matched.Picks[g], lags);
    AppendPickedTraces(gathers[g], matched.Picks[g], picked);
  }
  std::printf("%s (%zu picks on the records):\n", name, matched.Matched);
  for (const std::string& line : PickCheckLines(lags, ReciprocalPairs(picked)))
    std::printf("  %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: compare_picks CANDIDATE REFERENCE [RECORDS...]\n");
    return 2;
  }
  try {
    const stratovel::Survey candidate = stratovel::ReadSurveyFile(argv[1]);
    const stratovel::Survey reference = stratovel::ReadSurveyFile(argv[2]);
    const stratovel::PickComparison c = stratovel::ComparePicks(candidate, reference);
    const auto percent = [&](std::size_t n) {
      return c.ReferencePicks
                 ? 100.0 * static_cast<double>(n) / static_cast<double>(c.ReferencePicks)
                 : 0.0;
    };
    std::printf("reference picks %zu, paired %zu, missing %zu, extra %zu\n", c.ReferencePicks,
                c.Paired, c.Missing, c.Extra);
    std::printf("within 1 ms: %zu (%.1f %% of the reference), within 2 ms: %zu (%.1f %%)\n",
                c.Within1Ms, percent(c.Within1Ms), c.Within2Ms, percent(c.Within2Ms));
    std::printf("median |difference| %.2f ms, median difference (candidate - reference) %+.2f ms\n",
                c.MedianAbsoluteMs, c.MedianSignedMs);
    if (argc > 3) {
      std::vector<stratovel::ShotGather> gathers;
      for (int k = 3; k < argc; ++k)
        stratovel::ForEachGather(
            argv[k], stratovel::ReadOptionsFor({}, argv[k]),
            [&](stratovel::ShotGather& g) { gathers.push_back(std::move(g)); });
      PrintChecks("candidate", argv[1], gathers);
      PrintChecks("reference", argv[2], gathers);
    }
    return 0;
  } catch (...) {
    std::fprintf(stderr, "compare_picks: %s\n",
                 stratovel::UserMessage(std::current_exception()).c_str());
    return 1;
  }
}
