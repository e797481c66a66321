#pragma once
// What the window benchmarks share: dialogs that answer nothing, and the
// timing of one action in wall-clock and processor time of the whole
// process (work spread over several threads counts in full; on a shared
// machine the processor time is the figure that tells what an action costs).

#include <time.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include "ui/dialogs.h"

namespace stratovel::bench {

class SilentDialogs : public Dialogs {
 public:
  void ShowErrorAbort(const QString&) override {}
  void ShowError(const QString&) override {}
  bool ConfirmQuit() override { return false; }
  std::optional<QString> OpenFileName(const QString&, const QStringList&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(const QString&) override { return std::nullopt; }
  bool ExecModal(QDialog&) override { return false; }
};

inline double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Runs the action and prints its times; an interactive action is marked
// when it takes more than 100 ms of processor time. Returns that time.
inline double Time(const char* what, const std::function<void()>& action, bool interactive = true) {
  const double cpuStart = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  action();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuMs() - cpuStart;
  std::printf("%-52s %9.1f ms wall %9.1f ms CPU%s\n", what, ms, cpu,
              interactive ? (cpu < 100 ? "" : "  (over 100 ms)") : "  (not interactive)");
  return cpu;
}

}  // namespace stratovel::bench
