/*
 * Reduces both surveys to named lists of doubles so that one routine can check them all. The
 * Flatten overloads unroll points, records and pairs field by field, SurveyDifference sets the two
 * sides next to each other, and Compare words the first mismatch. An empty string passed up
 * through these steps means equality.
 */
#include "support/same_survey.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace stratovel::testing {
namespace {

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN as equal to a NaN with the same bits.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Sizes are settled first, so the loop can index b by a's length. Values print with six decimals,
// so 0.1 and 0.1000000001 differ here yet both read 0.100000 in the message.
std::string Compare(const char* what, const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size())
    return std::string(what) + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameBits(a[i], b[i]))
      return std::string(what) + "[" + std::to_string(i) + "]: " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return {};
}

std::vector<double> Flatten(const std::vector<TCoord>& points) {
  std::vector<double> values;
  for (const TCoord& p : points) {
    values.push_back(p.X);
    values.push_back(p.Y);
  }
  return values;
}

std::vector<double> Flatten(const std::vector<SurfacePoint>& points) {
  std::vector<double> values;
  for (const SurfacePoint& p : points) {
    values.push_back(p.X);
    values.push_back(p.Y);
    values.push_back(p.Z);
  }
  return values;
}

// Each record takes six slots, so an index in a message splits into record and field: TimeData[8]
// is slot 2, the Layer, of record 1.
std::vector<double> Flatten(const TTimeData& records) {
  std::vector<double> values;
  for (const TTimeRecord& r : records) {
    values.push_back(static_cast<double>(r.Source));
    values.push_back(r.Time);
    values.push_back(static_cast<double>(r.Layer));
    values.push_back(r.LayerAsRead);
    values.push_back(static_cast<double>(r.FirstRecord));
    values.push_back(static_cast<double>(r.Receiver));
  }
  return values;
}

std::vector<double> Flatten(const TOdpGf& pairs) {
  std::vector<double> values;
  for (const TOdpRecord& p : pairs) {
    values.push_back(p.Source);
    values.push_back(p.Receiver);
    values.push_back(p.Layer);
  }
  return values;
}

}  // namespace

std::string SurveyDifference(const Survey& a, const Survey& b) {
  // The order decides which of several differences is reported. In "counts", index 1 is
  // ArrivalCount.
  const std::pair<const char*, std::pair<std::vector<double>, std::vector<double>>> arrays[] = {
      {"SourceXY", {Flatten(a.SourceXY), Flatten(b.SourceXY)}},
      {"ReceiverXY", {Flatten(a.ReceiverXY), Flatten(b.ReceiverXY)}},
      {"TimeData", {Flatten(a.TimeData), Flatten(b.TimeData)}},
      {"RawTime", {a.RawTime, b.RawTime}},
      {"TimeDeviation", {a.TimeDeviation, b.TimeDeviation}},
      {"SourceReceiverPairs", {Flatten(a.SourceReceiverPairs), Flatten(b.SourceReceiverPairs)}},
      {"SourceZ", {a.SourceZ, b.SourceZ}},
      {"ReceiverZ", {a.ReceiverZ, b.ReceiverZ}},
      {"ElevationPoints", {Flatten(a.ElevationPoints), Flatten(b.ElevationPoints)}},
      {"counts",
       {{double(a.SourceCount), double(a.ArrivalCount), double(a.ReceiverCount),
         double(a.LayerCount)},
        {double(b.SourceCount), double(b.ArrivalCount), double(b.ReceiverCount),
         double(b.LayerCount)}}},
      {"extents", {{a.XMin, a.YMin, a.XMax, a.YMax}, {b.XMin, b.YMin, b.XMax, b.YMax}}},
  };
  for (const auto& [what, pair] : arrays) {
    std::string difference = Compare(what, pair.first, pair.second);
    if (!difference.empty()) return difference;
  }
  return {};
}

}  // namespace stratovel::testing
