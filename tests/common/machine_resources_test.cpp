// The memory a run may take is the least that the machine, the process's
// address-space limit and its control groups leave.

#include "common/machine_resources.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;

// A version 2 group /jobs/run1 under /jobs: 1000 - 400 = 600 bytes left in
// the group, 5000 - 4700 = 300 above it; the root has no limit ("max").
// Version 1 (memory controller): 2000 - 100 = 1900.
TEST(CgroupMemoryLeftBytes, TakesTheLeastLeftOfTheGroupAndTheGroupsAboveIt) {
  testing::TempDir dir;
  const std::string root = dir.Path().string();
  fs::create_directories(dir.File("jobs/run1"));
  dir.Write("memory.max", "max\n");
  dir.Write("memory.current", "123456\n");
  dir.Write("jobs/memory.max", "5000\n");
  dir.Write("jobs/memory.current", "4700\n");
  dir.Write("jobs/run1/memory.max", "1000\n");
  dir.Write("jobs/run1/memory.current", "400\n");
  fs::create_directories(dir.File("memory/batch"));
  dir.Write("memory/batch/memory.limit_in_bytes", "2000\n");
  dir.Write("memory/batch/memory.usage_in_bytes", "100\n");

  EXPECT_EQ(CgroupMemoryLeftBytes(root, "0::/jobs/run1\n"), 300u);
  EXPECT_EQ(CgroupMemoryLeftBytes(root, "4:memory:/batch\n1:cpu:/\n"), 1900u);
  EXPECT_EQ(CgroupMemoryLeftBytes(root, "5:cpuacct,memory:/batch\n0::/jobs/run1\n"), 300u);
  EXPECT_EQ(CgroupMemoryLeftBytes(root, "0::/\n"), UINT64_MAX);           // no limit
  EXPECT_EQ(CgroupMemoryLeftBytes(root, "0::/elsewhere\n"), UINT64_MAX);  // not readable
  EXPECT_EQ(CgroupMemoryLeftBytes(root, "garbage\n3:cpu:/jobs\n"), UINT64_MAX);
}

// An address-space limit of 256 MB above what the process maps now leaves
// at most those 256 MB, however much the machine has free.
TEST(AvailableMemoryBytes, IsNoMoreThanTheAddressSpaceLimitLeaves) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  const std::uint64_t before = AvailableMemoryBytes();
  constexpr std::uint64_t kHeadroom = 256ull << 20;
  std::uint64_t mapped = 0;
  {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    ASSERT_NE(status, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmSize: %lu kB", &mapped) == 1) break;
    std::fclose(status);
  }
  ASSERT_GT(mapped, 0u);
  struct rlimit tight = saved;
  tight.rlim_cur = mapped * 1024 + kHeadroom;
  if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max)
    GTEST_SKIP() << "the hard limit is lower";
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  const std::uint64_t limited = AvailableMemoryBytes();
  ::setrlimit(RLIMIT_AS, &saved);
  EXPECT_LE(limited, kHeadroom);
  EXPECT_GT(limited, kHeadroom / 2);
  EXPECT_LE(limited, before);
}

}  // namespace
}  // namespace stratovel
