#pragma once
// What this machine has to give a run: memory and disk space, and the byte
// counts of messages.

#include <cstdint>
#include <string>

namespace stratovel {

// A byte count as messages give it: "512 bytes", "3.5 MB", "12.3 GB" (units
// of 1024).
std::string FormatBytes(double bytes);

// MemAvailable of /proc/meminfo; where that is missing, the free physical
// memory the system reports.
std::uint64_t AvailableMemoryBytes();

// Free space for an unprivileged user in the file system of directory;
// UINT64_MAX when it cannot be found out.
std::uint64_t AvailableDiskBytes(const std::string& directory);

}  // namespace stratovel
