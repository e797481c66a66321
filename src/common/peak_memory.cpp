/*
 * Reads resident memory from /proc/self/status, with getrusage as fallback for the peak. Every
 * reading of the peak also raises largestMark, shared by the whole process, so ProcessPeakBytes()
 * survives the resets that new meters attempt.
 */
#include "common/peak_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "common/machine_resources.h"

namespace stratovel {

namespace {

// A "Name:  123 kB" line of /proc/self/status, in bytes; 0 when missing.
double StatusBytes(const char* name) {
  return static_cast<double>(ProcKilobytesField("/proc/self/status", name).value_or(0));
}

// The largest high-water mark seen before any reset, in bytes.
std::atomic<std::uint64_t> largestMark{0};

double HighWaterMark() {
  double mark = StatusBytes("VmHWM");
  if (mark == 0.0) {
    rusage usage{};
    // ru_maxrss is in kilobytes on Linux: 2048 gives 2097152 bytes.
    if (getrusage(RUSAGE_SELF, &usage) == 0) mark = 1024.0 * static_cast<double>(usage.ru_maxrss);
  }
  const auto bytes = static_cast<std::uint64_t>(mark);
  std::uint64_t seen = largestMark.load();
  // A failed exchange reloads seen, so a larger value stored by another thread is never lowered.
  while (bytes > seen && !largestMark.compare_exchange_weak(seen, bytes)) {
  }
  return mark;
}

bool ResetHighWaterMark() {
  // Saves the old mark in largestMark before the reset erases it.
  HighWaterMark();
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool written = std::fputs("5", refs) >= 0;
  // The text is buffered, so a refused write may show only when fclose flushes it.
  return std::fclose(refs) == 0 && written;
}

}  // namespace

double ResidentBytes() {
  return StatusBytes("VmRSS");
}

PeakMeter::PeakMeter()
    : start_(std::chrono::steady_clock::now()),
      startBytes_(ResidentBytes()),
      reset_(ResetHighWaterMark()) {}

double ProcessPeakBytes() {
  HighWaterMark();
  return static_cast<double>(largestMark.load());
}

double PeakMeter::PeakBytes() const {
  return std::max({HighWaterMark(), startBytes_, ResidentBytes()});
}

double PeakMeter::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace stratovel
