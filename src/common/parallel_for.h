#pragma once
// Runs body(begin, end) over [0, count) in chunks of `chunk` on every core,
// handing out chunks in order as threads become free (uneven chunks balance
// themselves). Chunks must write disjoint data. The first exception thrown
// by a body is rethrown after all threads have stopped. Where no further
// thread can be started (a memory or process limit), the threads that did
// start share the work, the calling one at least.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace stratovel {

template <typename Body>
void ParallelFor(std::int64_t count, std::int64_t chunk, const Body& body) {
  if (count <= 0) return;
  chunk = std::max<std::int64_t>(chunk, 1);
  const std::int64_t chunks = (count + chunk - 1) / chunk;
  const auto threads = static_cast<std::int64_t>(
      std::min<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()), chunks));
  std::atomic<std::int64_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto work = [&]() {
    try {
      for (std::int64_t k = next++; k < chunks; k = next++)
        body(k * chunk, std::min(count, (k + 1) * chunk));
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      next = chunks;
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (std::int64_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::exception&) {
    // std::system_error (no stack for a thread) or std::bad_alloc: go on
    // with the threads already running.
  }
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace stratovel
