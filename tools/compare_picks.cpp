// Compares two pick files (.sgt in seconds, or travel-time files) pick by
// pick: how many of the reference's picks the candidate has, how many lie
// within 1 and 2 ms, and the median difference.
//   compare_picks CANDIDATE REFERENCE
#include <cstdio>
#include <exception>

#include "common/user_message.h"
#include "records/pick_comparison.h"
#include "session/survey_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: compare_picks CANDIDATE REFERENCE\n");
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
    return 0;
  } catch (...) {
    std::fprintf(stderr, "compare_picks: %s\n",
                 stratovel::UserMessage(std::current_exception()).c_str());
    return 1;
  }
}
