#pragma once
// Small file helpers shared by the record readers.

#include <cstddef>
#include <string>
#include <vector>

namespace stratovel {

// The whole file; throws InputOutputError naming it when it cannot be read
// or is not a regular file.
std::vector<std::byte> ReadRecordFile(const std::string& path);

// The last run of digits in the file name without its folder and extension
// ("data/12.dat" -> 12, "shot_007.sg2" -> 7); 0 when there is none.
int NumberInFileName(const std::string& path);

}  // namespace stratovel
