#include "batch/batch_host.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace stratovel {

BatchHost::~BatchHost() {
  EndProgressLine();
}

void BatchHost::EndProgressLine() {
  if (!lineOpen_) return;
  messages_ << '\n' << std::flush;
  lineOpen_ = false;
}

void BatchHost::SetStatusText(const std::string& text) {
  if (!terminal_) {
    messages_ << text << '\n';
    return;
  }
  if (text.rfind("Interpolating v0", 0) == 0) done_ = std::max(done_, 1);
  const bool iteration = text.rfind("Iteration ", 0) == 0;
  if (iteration) done_ = std::min(steps_, 1 + std::atoi(text.c_str() + 10));
  if (iteration && outputOnTerminal_) {
    // The iteration's own line on standard output follows on a clean line.
    if (lineOpen_) messages_ << "\r\033[K" << std::flush;
    lineOpen_ = false;
    return;
  }
  constexpr int kWidth = 20;
  const int filled = steps_ > 0 ? kWidth * done_ / steps_ : 0;
  messages_ << "\r\033[K[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
            << done_ << '/' << steps_ << ' ' << text << std::flush;
  lineOpen_ = true;
}

void BatchHost::ShowError(const std::string& message) {
  EndProgressLine();
  messages_ << "Error: " << message << '\n';
}

}  // namespace stratovel
