/*
 * Shows a run's state on one message stream: a plain line per status text, or, on a terminal, a
 * single line redrawn in place. Progress stores the counts and SetStatusText draws with them;
 * lineOpen_ records a line still lacking its newline, which other messages and the destructor end
 * first.
 */
#include "batch/batch_host.h"

#include <ostream>

#include "batch/signals.h"

namespace stratovel {

BatchHost::~BatchHost() {
  EndProgressLine();
}

void BatchHost::EndProgressLine() {
  if (!lineOpen_) return;
  messages_ << '\n' << std::flush;
  lineOpen_ = false;
}

void BatchHost::DrawProgressLine() {
  constexpr int kWidth = 20;
  // Whole-number division: 3 of 8 steps give 20 * 3 / 8 = 7 marks. Before the first Progress call
  // steps_ is 0 and the bar stays empty.
  const int filled = steps_ > 0 ? kWidth * done_ / steps_ : 0;
  messages_ << "\r\033[K[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
            << done_ << '/' << steps_ << ' ' << text_ << std::flush;
  lineOpen_ = true;
}

void BatchHost::Progress(int done, int total) {
  done_ = done;
  steps_ = total;
  // Set ahead of the status text it concerns; SetStatusText uses it up.
  reportFollows_ = done >= 2;
  if (terminal_ && lineOpen_ && !reportFollows_) DrawProgressLine();
}

void BatchHost::SetStatusText(const std::string& text) {
  const bool report = reportFollows_;
  reportFollows_ = false;
  if (!terminal_) {
    messages_ << text << '\n';
    return;
  }
  if (report && outputOnTerminal_) {
    // The iteration's own line on standard output follows on a clean line.
    if (lineOpen_) messages_ << "\r\033[K" << std::flush;
    lineOpen_ = false;
    return;
  }
  text_ = text;
  DrawProgressLine();
}

bool BatchHost::CancelRequested() {
  return CancelSignalReceived();
}

void BatchHost::Note(const std::string& text) {
  EndProgressLine();
  messages_ << text << '\n';
}

void BatchHost::ShowError(const std::string& message) {
  EndProgressLine();
  messages_ << "Error: " << message << '\n';
}

}  // namespace stratovel
