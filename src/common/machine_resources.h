#pragma once
// What this machine has to give a run: memory and disk space, and the byte
// counts of messages.

#include <cstdint>
#include <optional>
#include <string>

namespace stratovel {

// A byte count as messages give it: "512 bytes", "3.5 MB", "12.3 GB" (units
// of 1024).
std::string FormatBytes(double bytes);

// The value of a "Name:  123 kB" line of a /proc file (/proc/meminfo,
// /proc/self/status), in bytes; nothing where the file or the line is
// missing.
std::optional<std::uint64_t> ProcKilobytesField(const char* file, const char* name);

// The memory this process may still take: the smallest of MemAvailable of
// /proc/meminfo (where that is missing, the free physical memory the system
// reports), the address-space limit (RLIMIT_AS) less the process's address
// space, and its control groups' limits less their use (CgroupMemoryLeftBytes).
std::uint64_t AvailableMemoryBytes();

// What the memory limits of the control groups of a process leave: for the
// group named in cgroupText (the text of /proc/<pid>/cgroup) and each group
// above it, the limit less the use, "memory.max" less "memory.current"
// under root (version 2, line "0::/path"), or "memory.limit_in_bytes" less
// "memory.usage_in_bytes" under root/memory (version 1, a line whose
// controllers include "memory"); the smallest of them. UINT64_MAX when no
// group has a limit (or none can be read).
std::uint64_t CgroupMemoryLeftBytes(const std::string& root, const std::string& cgroupText);

// Free space for an unprivileged user in the file system of directory;
// UINT64_MAX when it cannot be found out.
std::uint64_t AvailableDiskBytes(const std::string& directory);

}  // namespace stratovel
