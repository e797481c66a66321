#pragma once
// A Host for tests: records what the engine reports.

#include <string>
#include <utility>
#include <vector>

#include "common/host.h"

namespace stratovel::testing {

class FakeHost : public Host {
 public:
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void Progress(int done, int total) override { progress.emplace_back(done, total); }

  std::vector<std::string> statusTexts;
  std::vector<std::string> errors;
  std::vector<std::pair<int, int>> progress;  // (done, total) as reported
};

}  // namespace stratovel::testing
