#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal closed) cancel the batch tool's
// run the way the window's Cancel does: the handler only records the signal; the run polls
// CancelSignalReceived() (through its host's CancelRequested) at its safe
// points and while the solver script runs, kills the script's process group
// and ends with RunCancelled. A second signal of the same kind ends the tool
// at once with the default action. A signal that was ignored when the tool
// started (a background job's SIGINT, nohup) stays ignored.

namespace stratovel {

// Installs the handlers (idempotent).
void InstallCancelSignals();

// True once SIGINT, SIGTERM or SIGHUP has arrived.
bool CancelSignalReceived();

// The first signal received (SIGINT, SIGTERM or SIGHUP), 0 when none.
int ReceivedCancelSignal();

// The exit status for a run ended by that signal: 128 + its number
// (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP); 130 when none was
// received.
int CancelExitStatus();

}  // namespace stratovel
