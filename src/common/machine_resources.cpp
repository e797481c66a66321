/*
 * Finds out how much memory and disk space a run can use, from /proc, system calls and control
 * group files. The memory figure is the smallest of three independent estimates: the machine's,
 * the address space's and the control groups'. An estimate that cannot be made is UINT64_MAX, so
 * it drops out of the minimum instead of reporting a shortage. Nothing is cached, so each call
 * reads the current state.
 */
#include "common/machine_resources.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace stratovel {

std::string FormatBytes(double bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  int unit = 0;
  // Stops at the last unit, so larger counts stay in EB. 1536 bytes take one step and give "1.5
  // KB".
  while (bytes >= 1024.0 && unit < 6) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

std::optional<std::uint64_t> ProcKilobytesField(const char* file, const char* name) {
  std::FILE* proc = std::fopen(file, "r");
  if (proc == nullptr) return std::nullopt;
  const std::size_t length = std::strlen(name);
  char line[256];
  std::optional<std::uint64_t> bytes;
  while (std::fgets(line, sizeof line, proc) != nullptr) {
    // The colon check keeps a longer name that merely starts with this one from matching. After an
    // equal prefix, line[length] is at worst the terminating zero, so the read stays inside the
    // line.
    if (std::strncmp(line, name, length) != 0 || line[length] != ':') continue;
    unsigned long long kilobytes = 0;
    if (std::sscanf(line + length + 1, "%llu", &kilobytes) == 1) bytes = kilobytes * 1024;
    break;
  }
  std::fclose(proc);
  return bytes;
}

namespace {

std::uint64_t MachineAvailableBytes() {
  if (const auto bytes = ProcKilobytesField("/proc/meminfo", "MemAvailable")) return *bytes;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  return UINT64_MAX;
}

// The address space this process may still map under RLIMIT_AS.
std::uint64_t AddressSpaceLeftBytes() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  // If the size in use cannot be read, the whole limit counts as left.
  const std::uint64_t used = ProcKilobytesField("/proc/self/status", "VmSize").value_or(0);
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // The comparison comes first because an unsigned difference would wrap to a huge number once the
  // use exceeds the limit.
  return cap > used ? cap - used : 0;
}

// A number file of a control group; nothing for "max" or what cannot be read.
std::optional<std::uint64_t> ReadCount(const std::string& path) {
  std::ifstream file(path);
  std::uint64_t value = 0;
  // The text "max" fails the extraction, which is how a group without a limit yields nothing.
  if (!(file >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::uint64_t CgroupMemoryLeftBytes(const std::string& root, const std::string& cgroupText) {
  std::istringstream lines(cgroupText);
  std::string line;
  std::uint64_t left = UINT64_MAX;
  while (std::getline(lines, line)) {
    // "<id>:<controllers>:<path>"
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string group = line.substr(second + 1);
    std::string base, limitName, usageName;
    // Version 2 has id 0 and no controllers. For version 1 the list is wrapped in commas so that
    // only the whole name "memory" matches: "cpu,memory" is searched as ",cpu,memory,".
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      base = root;
      limitName = "memory.max";
      usageName = "memory.current";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      base = root + "/memory";
      limitName = "memory.limit_in_bytes";
      usageName = "memory.usage_in_bytes";
    } else {
      continue;
    }
    // The group and every group above it up to the root limit the process.
    while (true) {
      // The root group adds nothing to base, which avoids a doubled slash.
      const std::string directory = base + (group == "/" ? "" : group);
      const std::optional<std::uint64_t> limit = ReadCount(directory + "/" + limitName);
      const std::optional<std::uint64_t> usage = ReadCount(directory + "/" + usageName);
      if (limit && usage) left = std::min(left, *limit > *usage ? *limit - *usage : 0);
      if (group.empty() || group == "/") break;
      const std::size_t slash = group.rfind('/');
      // Drops the last path component: "/a/b" becomes "/a", then "/", and the round for "/" is the
      // last.
      group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
  }
  return left;
}

std::uint64_t AvailableMemoryBytes() {
  std::ifstream cgroupFile("/proc/self/cgroup");
  std::ostringstream cgroupText;
  // If the file cannot be opened the text stays empty, and the control groups then set no limit.
  cgroupText << cgroupFile.rdbuf();
  return std::min({MachineAvailableBytes(), AddressSpaceLeftBytes(),
                   CgroupMemoryLeftBytes("/sys/fs/cgroup", cgroupText.str())});
}

std::uint64_t AvailableDiskBytes(const std::string& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return UINT64_MAX;
  // Widened before multiplying so that the product is computed in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace stratovel
