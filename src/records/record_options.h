#pragma once
// How a reader turns a file's times into times after the shot. Makers
// disagree on the sign of the recording delay (SEG-2 DELAY, SEG-Y bytes
// 109-110), and some records carry a wrong trigger time; both belong to the
// file or the project, never to the reader.

namespace stratovel {

enum class DelaySign {
  AsRecorded,  // a positive delay: the first sample lies after the shot
  Negated,     // the file states the delay with the opposite sign
};

struct RecordReadOptions {
  DelaySign Delay = DelaySign::AsRecorded;
  // Added to every time of the file, ms (a late trigger: negative).
  double TimeShiftMs = 0.0;
};

// The time of a trace's first sample after the shot, ms, from the delay the
// file states (ms): the sign rule, then the shift. A delay of 2 ms negated
// and shifted by -1 ms gives -3 ms.
inline double StartTimeMs(double recordedDelayMs, const RecordReadOptions& options) {
  return (options.Delay == DelaySign::Negated ? -recordedDelayMs : recordedDelayMs) +
         options.TimeShiftMs;
}

}  // namespace stratovel
