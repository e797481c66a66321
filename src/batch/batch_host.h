#pragma once
// The batch tool's host: status texts and non-fatal messages go to standard
// error, the known velocities come from a file read before the run. On a
// terminal the status texts share one line with a progress bar (the
// direct-wave stage, then iteration k of n); when standard output goes to
// the same terminal, the bar is cleared before each iteration's line there.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/host.h"

namespace stratovel {

class BatchHost : public Host {
 public:
  BatchHost(std::ostream& messages, std::vector<KnownVelocityRow> knownRows, bool terminal = false,
            bool outputOnTerminal = false)
      : messages_(messages),
        knownRows_(std::move(knownRows)),
        terminal_(terminal),
        outputOnTerminal_(outputOnTerminal) {}
  ~BatchHost() override;

  void SetStatusText(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void Progress(int done, int total) override;
  std::vector<KnownVelocityRow> KnownVelocityRows() override { return knownRows_; }

 private:
  void EndProgressLine();
  void DrawProgressLine();

  std::ostream& messages_;
  std::vector<KnownVelocityRow> knownRows_;
  bool terminal_;
  bool outputOnTerminal_;
  int steps_ = 0;
  int done_ = 0;
  std::string text_;            // the status text on the progress line
  bool reportFollows_ = false;  // the next status text reports an iteration
  bool lineOpen_ = false;
};

}  // namespace stratovel
