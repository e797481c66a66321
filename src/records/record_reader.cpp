/*
 * Chooses the reader for a record file from its first two bytes and passes its gathers to the
 * callback.
 */
#include "records/record_reader.h"

#include <array>
#include <cstdio>
#include <memory>

#include "records/seg2_reader.h"
#include "records/segy_reader.h"

namespace stratovel {

void ForEachGather(const std::string& path, const RecordReadOptions& options,
                   const std::function<void(ShotGather&)>& onGather) {
  // Stays zero if the file cannot be opened, which sends the path on to the SEG-Y reader.
  std::array<std::byte, 2> head{};
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (file) std::fread(head.data(), 1, head.size(), file.get());
  }
  if (LooksLikeSeg2(head)) {
    ShotGather gather = ReadSeg2File(path, options);
    onGather(gather);
    return;
  }
  ForEachSegyGather(path, options, onGather);
}

}  // namespace stratovel
