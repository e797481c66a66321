/*
 * Turns a survey into travel-time text. RecordsBySource first groups the arrival indices by
 * source, then TravelTimeText walks sources and grouped indices side by side, and
 * WriteTravelTimeFile hands the finished text to WriteWholeFile.
 */
#include "survey/travel_time_writer.h"

#include "common/format_real.h"

namespace stratovel {
namespace {

void AppendLine(std::string& text, double a, double b, double c, double d) {
  text += ShortestReal(a);
  text += ' ';
  text += ShortestReal(b);
  text += ' ';
  text += ShortestReal(c);
  text += ' ';
  text += ShortestReal(d);
  text += '\n';
}

}  // namespace

std::vector<std::size_t> RecordsBySource(const Survey& survey) {
  const std::size_t sources = survey.SourceXY.size();
  std::vector<std::size_t> start(sources + 1, 0);
  // Counting sort: counts go one slot beyond their source, so the running sum makes start[s] the
  // first place of source s. Sources 1 0 1 give start 0 1 3 and order 1 0 2.
  for (const TTimeRecord& record : survey.TimeData)
    ++start[static_cast<std::size_t>(record.Source) + 1];
  for (std::size_t s = 0; s < sources; ++s) start[s + 1] += start[s];
  std::vector<std::size_t> order(survey.TimeData.size());
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i)
    order[start[static_cast<std::size_t>(survey.TimeData[i].Source)]++] = i;
  return order;
}

std::string TravelTimeText(const Survey& survey) {
  std::string text;
  text.reserve(survey.TimeData.size() * 32 + survey.SourceXY.size() * 24);
  const std::vector<std::size_t> order = RecordsBySource(survey);
  std::size_t next = 0;
  for (std::size_t s = 0; s < survey.SourceXY.size(); ++s) {
    AppendLine(text, survey.SourceXY[s].X, survey.SourceXY[s].Y, 0.0, 0.0);
    // next carries on across sources, which works because order is grouped. A source without
    // arrivals gets just its own line.
    for (;
         next < order.size() && static_cast<std::size_t>(survey.TimeData[order[next]].Source) == s;
         ++next) {
      const std::size_t i = order[next];
      AppendLine(text, survey.ReceiverXY[i].X, survey.ReceiverXY[i].Y, survey.RawTime[i],
                 survey.TimeData[i].LayerAsRead);
    }
  }
  return text;
}

void WriteTravelTimeFile(const std::string& path, const Survey& survey,
                         ProtectedTarget protectedTarget) {
  WriteWholeFile(path, TravelTimeText(survey), protectedTarget);
}

}  // namespace stratovel
