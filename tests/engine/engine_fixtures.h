#pragma once
// Small surveys built in code (file units) for the engine tests, filled the
// way the travel-time reader fills them: receivers numbered by first
// appearance of an exactly equal position, pairs for sources standing on a
// receiver position, the bounding box over sources and receivers.

#include <algorithm>
#include <cmath>
#include <vector>

#include "survey/survey.h"

namespace stratovel::testing {

struct ArrivalInput {
  int Source = 0;
  TCoord Receiver;
  double Time = 0.0;
  double Layer = 1.0;
};

inline Survey MakeSurvey(const std::vector<TCoord>& sources,
                         const std::vector<ArrivalInput>& arrivals) {
  Survey s;
  s.SourceXY = sources;
  s.SourceCount = static_cast<int>(sources.size());
  s.ArrivalCount = static_cast<int>(arrivals.size());
  std::vector<int> firstOfReceiver;  // record index of each distinct receiver
  double maxLayer = 0.0;
  for (std::size_t k = 0; k < arrivals.size(); ++k) {
    const ArrivalInput& a = arrivals[k];
    TTimeRecord r;
    r.Source = a.Source;
    r.Time = a.Time;
    r.LayerAsRead = a.Layer;
    r.Layer = static_cast<std::int32_t>(std::trunc(a.Layer));
    r.FirstRecord = static_cast<std::int32_t>(k);
    r.Receiver = static_cast<std::int32_t>(firstOfReceiver.size());
    for (std::size_t d = 0; d < firstOfReceiver.size(); ++d) {
      const TCoord& p = arrivals[firstOfReceiver[d]].Receiver;
      if (p.X == a.Receiver.X && p.Y == a.Receiver.Y) {
        r.FirstRecord = firstOfReceiver[d];
        r.Receiver = static_cast<std::int32_t>(d);
        break;
      }
    }
    if (r.FirstRecord == static_cast<std::int32_t>(k))
      firstOfReceiver.push_back(static_cast<int>(k));
    s.TimeData.push_back(r);
    s.RawTime.push_back(a.Time);
    s.ReceiverXY.push_back(a.Receiver);
    maxLayer = std::max(maxLayer, a.Layer);
  }
  s.ReceiverCount = static_cast<int>(firstOfReceiver.size());
  s.LayerCount = static_cast<int>(std::trunc(maxLayer));
  for (std::size_t d = 0; d < firstOfReceiver.size(); ++d)
    for (int src = 0; src < s.SourceCount; ++src) {
      const TCoord& p = arrivals[firstOfReceiver[d]].Receiver;
      if (sources[src].X == p.X && sources[src].Y == p.Y)
        s.SourceReceiverPairs.push_back(
            {src, static_cast<std::int32_t>(d),
             static_cast<std::int32_t>(arrivals[firstOfReceiver[d]].Layer)});
    }
  s.XMin = s.XMax = sources.at(0).X;
  s.YMin = s.YMax = sources.at(0).Y;
  auto widen = [&](const TCoord& p) {
    s.XMin = std::min(s.XMin, p.X);
    s.XMax = std::max(s.XMax, p.X);
    s.YMin = std::min(s.YMin, p.Y);
    s.YMax = std::max(s.YMax, p.Y);
  };
  for (const TCoord& p : sources) widen(p);
  for (const TCoord& p : s.ReceiverXY) widen(p);
  return s;
}

}  // namespace stratovel::testing
