#pragma once
// An exclusive lock that keeps two runs from writing the same files: an
// flock on a lock file, held from construction to destruction. The holder
// writes who it is into the file ("process 4711 on host rig2, started
// 2027-01-02 10:51:07 UTC"), so that a run refused the lock can name the
// run that holds it. The lock file stays in place; the lock goes with the
// process, so a killed run leaves nothing to clean up, and the next run
// takes the lock at once.
//
// Throws InputOutputError when another run (of this or another process)
// holds the lock:
//   Another run is writing "out/site" (process 4711 on host rig2, started
//   2027-01-02 10:51:07 UTC; lock "out/.site.stratovel-run.lock"); wait
//   until it has ended, or write this run's results elsewhere
// and when the lock file cannot be created or is a symbolic link.

#include <string>

namespace stratovel {

class RunLock {
 public:
  // lockPath: the lock file; what: what the holder writes, for messages.
  RunLock(const std::string& lockPath, const std::string& what);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace stratovel
