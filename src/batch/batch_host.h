#pragma once
// The batch tool's host: status texts and non-fatal messages go to standard
// error, the known velocities come from a file read before the run.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/host.h"

namespace stratovel {

class BatchHost : public Host {
 public:
  BatchHost(std::ostream& messages, std::vector<KnownVelocityRow> knownRows)
      : messages_(messages), knownRows_(std::move(knownRows)) {}

  void SetStatusText(const std::string& text) override;
  void ShowError(const std::string& message) override;
  std::vector<KnownVelocityRow> KnownVelocityRows() override { return knownRows_; }

 private:
  std::ostream& messages_;
  std::vector<KnownVelocityRow> knownRows_;
};

}  // namespace stratovel
