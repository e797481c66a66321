#pragma once
// What the engine tells the program that hosts it (the window, the batch
// tool, the tests) while it works, and how the host stops it. Everything here
// is called on the thread that runs the engine. The run's inputs are its
// arguments and its results go to its iteration callback (inversion_run.h).

#include <string>

namespace stratovel {

class Host {
 public:
  virtual ~Host() = default;

  // Status bar text.
  virtual void SetStatusText(const std::string& text) = 0;

  // A non-fatal error box (error type, one Abort button); the computation goes on.
  virtual void ShowError(const std::string& message) = 0;

  // A line of information that should stay on record, such as a file the
  // run removed (the batch tool: standard error; by default the status bar).
  virtual void Note(const std::string& text) { SetStatusText(text); }

  // Progress of a run: `done` of `total` steps are complete, the direct-wave
  // stage being step 1 and iteration k step 1 + k (reported just before the
  // iteration's status text).
  virtual void Progress(int /*done*/, int /*total*/) {}

  // Polled at safe points (between stages, in every relaxation sweep and
  // while the solver script runs); true ends the run with RunCancelled.
  virtual bool CancelRequested() { return false; }
};

}  // namespace stratovel
