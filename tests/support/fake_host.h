#pragma once
// A Host for tests: records what the engine reports and serves a fixed
// known-velocity table.

#include <string>
#include <utility>
#include <vector>

#include "engine/host.h"

namespace stratovel::testing {

class FakeHost : public Host {
 public:
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void ProcessEvents() override { ++eventsProcessed; }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  std::vector<KnownVelocityRow> KnownVelocityRows() override { return knownRows; }
  void IterationCompleted(const Model&) override { ++iterationsCompleted; }
  void Progress(int done, int total) override { progress.emplace_back(done, total); }

  std::vector<std::string> statusTexts;
  std::vector<std::string> errors;
  std::vector<KnownVelocityRow> knownRows;
  std::vector<std::pair<int, int>> progress;  // (done, total) as reported
  int eventsProcessed = 0;
  int iterationsCompleted = 0;
};

}  // namespace stratovel::testing
