#pragma once
// Runs one inversion on a worker thread so that the window stays responsive.
//
// Everything the run reads (survey, settings, known-velocity rows and the
// model it starts from) is copied when the worker is made, so edits in the
// window during the run cannot change it. The worker reports through
// signals, delivered on the window's thread:
//   statusText     every status text of the run;
//   progress       0 at the start, 1 after the direct-wave stage, 1 + k after
//                  iteration k, out of maximum = iterations + 1;
//   nonFatalError  the engine's error boxes (the run goes on);
//   iterationCompleted  the model after each completed iteration (its table
//                  is written next to the input file and its report line
//                  printed on standard output);
//   finished       once, at the end: an empty text on success, the error's
//                  text on failure, or cancelled = true.
// RequestCancel() stops the run at its next safe point (after the current
// stage or iteration, or at once while the solver script runs).

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "common/host.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

class QThread;

namespace stratovel {

class RunWorker : public QObject, private Host {
  Q_OBJECT

 public:
  RunWorker(Survey survey, Settings settings, std::vector<KnownVelocityRow> knownRows,
            Model startModel, QObject* parent = nullptr);
  ~RunWorker() override;

  void Start();
  void RequestCancel() { cancel_ = true; }
  bool IsRunning() const;
  // Blocks until the thread has ended.
  void Wait();

 signals:
  void statusText(const QString& text);
  void progress(int value, int maximum);
  void nonFatalError(const QString& message);
  void iterationCompleted(const stratovel::Model& model);
  void finished(const QString& error, bool cancelled);

 private:
  void Run();

  // Host, called on the worker thread.
  void SetStatusText(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void Progress(int done, int total) override;
  bool CancelRequested() override { return cancel_; }

  // The run's iteration callback.
  bool IterationCompleted(const Model& model);

  Survey survey_;
  Settings settings_;
  std::vector<KnownVelocityRow> knownRows_;
  Model model_;
  int iterations_ = 1;
  std::atomic<bool> cancel_{false};
  QThread* thread_ = nullptr;
};

}  // namespace stratovel
