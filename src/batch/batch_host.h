#pragma once
// The batch tool's host: status texts and non-fatal messages go to standard
// error. On a
// terminal the status texts share one line with a progress bar (the
// direct-wave stage, then iteration k of n); when standard output goes to
// the same terminal, the bar is cleared before each iteration's line there.

#include <iosfwd>
#include <string>

#include "common/host.h"

namespace stratovel {

class BatchHost : public Host {
 public:
  explicit BatchHost(std::ostream& messages, bool terminal = false, bool outputOnTerminal = false)
      : messages_(messages), terminal_(terminal), outputOnTerminal_(outputOnTerminal) {}
  ~BatchHost() override;

  void SetStatusText(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void Progress(int done, int total) override;
  // True once SIGINT, SIGTERM or SIGHUP arrived (see signals.h).
  bool CancelRequested() override;
  // A line of information on the messages stream, clear of the progress line.
  void Note(const std::string& text) override;

 private:
  void EndProgressLine();
  void DrawProgressLine();

  std::ostream& messages_;
  bool terminal_;
  bool outputOnTerminal_;
  int steps_ = 0;
  int done_ = 0;
  std::string text_;            // the status text on the progress line
  bool reportFollows_ = false;  // the next status text reports an iteration
  bool lineOpen_ = false;
};

}  // namespace stratovel
