#include "batch/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace stratovel {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void OnCancelSignal(int signal) {
  if (receivedSignal == 0) receivedSignal = signal;
}

}  // namespace

void InstallCancelSignals() {
  struct sigaction action {};
  action.sa_handler = OnCancelSignal;
  sigemptyset(&action.sa_mask);
  // The handler is used once; a second signal takes the default action.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the parent ignores (SIGINT of a background job started by a
    // shell without job control, nohup) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool CancelSignalReceived() {
  return receivedSignal != 0;
}

int ReceivedCancelSignal() {
  return receivedSignal;
}

int CancelExitStatus() {
  return 128 + (receivedSignal != 0 ? static_cast<int>(receivedSignal) : SIGINT);
}

}  // namespace stratovel
