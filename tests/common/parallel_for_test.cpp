// ParallelFor covers every index once, also where no thread can be started.

#include "common/parallel_for.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace stratovel {
namespace {

std::uint64_t MappedBytes() {
  std::uint64_t kilobytes = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmSize: %lu kB", &kilobytes) == 1) break;
    std::fclose(status);
  }
  return kilobytes * 1024;
}

// Under an address-space limit that leaves no room for a thread's stack
// (8 MB by default), the calling thread does all the work instead of the
// program ending in std::terminate.
TEST(ParallelFor, WithoutRoomForThreadsTheCallerDoesTheWork) {
  std::vector<int> hits(1000, 0);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = MappedBytes() + (2u << 20);
  if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max)
    GTEST_SKIP() << "the hard limit is lower";
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  ParallelFor(static_cast<std::int64_t>(hits.size()), 7, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) ++hits[static_cast<std::size_t>(i)];
  });
  ::setrlimit(RLIMIT_AS, &saved);
  for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << i;
}

}  // namespace
}  // namespace stratovel
