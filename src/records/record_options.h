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

}  // namespace stratovel
