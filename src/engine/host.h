#pragma once
// What the engine asks of the program that hosts it (the window, the batch
// tool, the tests). Everything here is called on the thread that runs the
// engine.

#include <string>
#include <vector>

namespace stratovel {

struct Model;

// One row of the known-velocity table, as the user typed it.
struct KnownVelocityRow {
  std::string X;         // file units
  std::string Y;         // file units
  std::string Velocity;  // file velocity units
  std::string Layer;     // layer number (2..LayerCount addresses an unknown)
};

class Host {
 public:
  virtual ~Host() = default;

  // Status bar text.
  virtual void SetStatusText(const std::string& text) = 0;

  // Let the window repaint and react (a no-op for hosts without a window).
  virtual void ProcessEvents() {}

  // A non-fatal error box (error type, one Abort button); the computation goes on.
  virtual void ShowError(const std::string& message) = 0;

  // The leading rows of the known-velocity table whose x is not empty, up to
  // the first row whose x is empty, at most 999 rows.
  virtual std::vector<KnownVelocityRow> KnownVelocityRows() = 0;

  // Progress of a run: `done` of `total` steps are complete, the direct-wave
  // stage being step 1 and iteration k step 1 + k (reported just before the
  // iteration's status text).
  virtual void Progress(int /*done*/, int /*total*/) {}

  // Called after each completed iteration, once its result table is written.
  virtual void IterationCompleted(const Model& /*model*/) {}

  // Polled at safe points; true ends the run with RunCancelled.
  virtual bool CancelRequested() { return false; }
};

}  // namespace stratovel
