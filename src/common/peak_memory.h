#pragma once
// The peak resident memory of this process over a stretch of work, for the
// log of a long computation's phases.
//
// Linux keeps the high-water mark of the resident set (VmHWM in
// /proc/self/status); writing "5" to /proc/self/clear_refs resets it to the
// present resident size, so that the mark read at the end of a stretch is
// the peak of that stretch alone. Where the reset is refused, the mark is the
// peak since the process started, and Since() says so.

#include <chrono>

namespace stratovel {

// Resident bytes now (VmRSS); 0 where it cannot be read.
double ResidentBytes();

class PeakMeter {
 public:
  // Starts the stretch: resets the high-water mark where the system allows.
  PeakMeter();

  // Resident bytes at the stretch's peak so far: the high-water mark, or the
  // resident size at the start where that is larger (a mark that could not
  // be reset and no mark at all both read as the most that is known).
  double PeakBytes() const;
  // Wall seconds since the start.
  double Seconds() const;
  // True when the high-water mark was reset at the start; false when
  // PeakBytes() is the peak since the process started.
  bool StretchOnly() const { return reset_; }

 private:
  std::chrono::steady_clock::time_point start_;
  double startBytes_ = 0.0;
  bool reset_ = false;
};

}  // namespace stratovel
