// The peak resident memory of a stretch of work, against an allocation of
// known size that is touched and freed.

#include "common/peak_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace stratovel {
namespace {

constexpr std::size_t kBlock = 64u << 20;  // 64 MB

// AddressSanitizer holds freed blocks back (its quarantine), so they stay
// resident after the free.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsKept = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreedMemoryIsKept = true;
#else
constexpr bool kFreedMemoryIsKept = false;
#endif
#else
constexpr bool kFreedMemoryIsKept = false;
#endif

// Allocates and touches every page of kBlock bytes, then frees them.
void TouchBlock() {
  const std::unique_ptr<char[]> block(new char[kBlock]);
  // Written through a volatile pointer, so that the compiler keeps the
  // allocation and every write.
  volatile char* bytes = block.get();
  for (std::size_t k = 0; k < kBlock; k += 4096) bytes[k] = 1;
}

TEST(PeakMeter, SeesATouchedBlockAndForgetsItInTheNextStretch) {
  const PeakMeter first;
  const double before = ResidentBytes();
  ASSERT_GT(before, 0.0) << "VmRSS of /proc/self/status cannot be read";
  TouchBlock();
  const double peak = first.PeakBytes();
  EXPECT_GE(peak, before + 0.9 * kBlock);
  EXPECT_GE(first.Seconds(), 0.0);

  // The block went back to the system (a block this large is mapped on its
  // own), so a stretch started now peaks well below the first one.
  const PeakMeter second;
  if (!second.StretchOnly()) GTEST_SKIP() << "the high-water mark cannot be reset here";
  if (kFreedMemoryIsKept) GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine";
  EXPECT_LT(second.PeakBytes(), peak - 0.5 * kBlock);
}

}  // namespace
}  // namespace stratovel
