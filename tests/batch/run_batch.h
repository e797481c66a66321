#pragma once
// Runs the built batch tool in a test's directory, as a user would.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace stratovel::testing {

struct BatchOutcome {
  int status;       // exit status, -1 when the tool did not exit normally
  std::string out;  // standard output
};

// Runs a shell command in dir; standard error goes to err.txt in dir.
inline BatchOutcome RunCommandIn(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.Path().string() + "' && " + command + " 2> err.txt";
  BatchOutcome outcome{-1, ""};
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.out.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Runs the tool in dir with the given arguments (already quoted for the
// shell); standard error goes to err.txt in dir.
inline BatchOutcome RunBatch(const TempDir& dir, const std::string& arguments) {
  return RunCommandIn(dir, "'" STRATOVEL_BINARY_DIR "/stratovel-batch' " + arguments);
}

}  // namespace stratovel::testing
