#include "batch/batch_host.h"

#include <ostream>

namespace stratovel {

void BatchHost::SetStatusText(const std::string& text) {
  messages_ << text << '\n';
}

void BatchHost::ShowError(const std::string& message) {
  messages_ << "Error: " << message << '\n';
}

}  // namespace stratovel
