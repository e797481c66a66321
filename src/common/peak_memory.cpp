#include "common/peak_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace stratovel {

namespace {

// A "Name:  123 kB" line of /proc/self/status, in bytes; 0 when missing.
double StatusBytes(const char* name) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0.0;
  const std::size_t length = std::strlen(name);
  char line[256];
  double bytes = 0.0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, name, length) != 0 || line[length] != ':') continue;
    double kilobytes = 0.0;
    if (std::sscanf(line + length + 1, "%lf", &kilobytes) == 1) bytes = kilobytes * 1024.0;
    break;
  }
  std::fclose(status);
  return bytes;
}

bool ResetHighWaterMark() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool written = std::fputs("5", refs) >= 0;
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

double PeakMeter::PeakBytes() const {
  double mark = StatusBytes("VmHWM");
  if (mark == 0.0) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) mark = 1024.0 * static_cast<double>(usage.ru_maxrss);
  }
  return std::max({mark, startBytes_, ResidentBytes()});
}

double PeakMeter::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace stratovel
