#pragma once
// Shot records as read from a seismograph's files (SEG-2, SEG-Y), and the
// first-break picks made on them.
//
// Units: times in milliseconds from the shot (the source's firing), positions
// in the file's distance unit (metres as a rule), samples as recorded (counts
// or volts; DescalingFactor turns them into millivolts where the file says
// so). A trace's sample i lies at DelayMs + i * SampleIntervalMs.
//
// A ShotGather is one shot: one SEG-2 file, or the traces of one source in a
// SEG-Y file. Readers return whole gathers and never keep more than one in
// memory; a gather's picks live beside it in a GatherPicks of the same
// length, so that display, picking and saving share one index: the trace's
// position in ShotGather::Traces.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stratovel {

// A point on or in the ground, file distance units; Z is the elevation.
struct RecordPosition {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// The distance in plan view (x and y), file units.
double PlanDistance(const RecordPosition& a, const RecordPosition& b);
// The same point: x, y and z exactly equal (how the picks of one shot are
// told from another's).
bool SamePosition(const RecordPosition& a, const RecordPosition& b);

// One keyword or header field as the file states it: "CHANNEL_NUMBER", "3".
using RecordKeyword = std::pair<std::string, std::string>;

struct RecordTrace {
  std::vector<float> Samples;
  double SampleIntervalMs = 0.0;  // > 0
  // Time of the first sample after the shot, ms: the file's recording delay
  // with the sign rule of RecordSettings and the file's time shift applied.
  double DelayMs = 0.0;
  // The recording delay as the file states it, ms (StartTimeMs of
  // record_options.h turns it into DelayMs).
  double RecordedDelayMs = 0.0;
  double DescalingFactor = 1.0;  // sample * DescalingFactor = millivolts (SEG-2)
  RecordPosition Source;
  RecordPosition Receiver;
  int Channel = 0;  // 1-based channel number (the file's, else the trace's position)
  std::optional<int> SourceStation;
  std::optional<int> ReceiverStation;
  int Stack = 1;                        // number of stacked shots, where the file says
  std::vector<RecordKeyword> Keywords;  // every keyword of the trace, in file order

  std::size_t SampleCount() const { return Samples.size(); }
  double TimeOfSample(std::size_t i) const {
    return DelayMs + static_cast<double>(i) * SampleIntervalMs;
  }
  double EndTimeMs() const { return TimeOfSample(Samples.empty() ? 0 : Samples.size() - 1); }
  // Plan-view source-receiver distance, file units.
  double Offset() const;
  // Offset signed by the side of the receiver: negative where the receiver
  // lies at smaller x than the source (or, on a line along y, smaller y).
  double SignedOffset() const;
};

struct ShotGather {
  std::string Path;    // the file it was read from
  std::string Format;  // "SEG-2" or "SEG-Y"
  // The shot's number: SEG-2 SHOT_SEQUENCE_NUMBER, SEG-Y field record
  // number; else the file's number in its name ("12.dat" -> 12); else 0.
  int ShotNumber = 0;
  std::string AcquisitionTime;  // ISO 8601 "2022-03-22T13:58:30" where the file says, else ""
  std::string Note;             // the file's NOTE text, lines joined by "\n"
  std::vector<RecordKeyword> Keywords;  // every keyword of the file, in file order
  std::vector<RecordTrace> Traces;      // in file order
};

enum class PickOrigin { Automatic, Manual };

// A first-break time on one trace.
struct TracePick {
  double TimeMs = 0.0;         // from the shot, same clock as RecordTrace::TimeOfSample
  double UncertaintyMs = 0.0;  // one standard deviation, > 0
  PickOrigin Origin = PickOrigin::Automatic;
};

// The picks of one gather: entry i belongs to trace i; empty = no pick.
struct GatherPicks {
  std::vector<std::optional<TracePick>> PerTrace;

  GatherPicks() = default;
  explicit GatherPicks(std::size_t traceCount) : PerTrace(traceCount) {}
  std::size_t PickCount() const;
};

}  // namespace stratovel
