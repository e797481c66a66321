#pragma once
// Runs one checked RunSession on a worker thread so that the window stays
// responsive.
//
// Everything the run reads (the session with its survey, settings and
// known-velocity rows, and the model it starts from) is handed over when
// the worker is made, so edits in the window during the run cannot change
// it. The worker reports through signals, delivered on the window's thread:
//   statusText     every status text of the run;
//   progress       0 at the start, 1 after the direct-wave stage, 1 + k after
//                  iteration k, out of maximum = iterations + 1;
//   nonFatalError  the engine's error boxes (the run goes on);
//   iterationCompleted  the model after each completed iteration (the
//                  session has written its table; the worker prints its
//                  report line on standard output);
//   finished       once, at the end: an empty text on success, the error's
//                  text on failure, or cancelled = true.
// RequestCancel() stops the run at its next safe point (after the current
// stage or iteration, or at once while the solver script runs).

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "common/host.h"
#include "session/run_session.h"
#include "survey/model.h"

class QThread;

namespace stratovel {

class RunWorker : public QObject, private Host {
  Q_OBJECT

 public:
  // session: checked (RunSession::Check).
  RunWorker(std::unique_ptr<RunSession> session, Model startModel, QObject* parent = nullptr);
  ~RunWorker() override;

  void Start();
  void RequestCancel() { cancel_ = true; }
  bool IsRunning() const;
  // Blocks until the thread has ended.
  void Wait();
  // The session, to be read once the thread has ended (Wait).
  const RunSession& Session() const { return *session_; }
  // Ends the session once the thread has ended (Wait), so that the lock of
  // its outputs is free for the next run at once, not only when this worker
  // is deleted later.
  std::unique_ptr<RunSession> TakeSession() { return std::move(session_); }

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

  std::unique_ptr<RunSession> session_;
  Model model_;
  int iterations_ = 1;
  std::atomic<bool> cancel_{false};
  QThread* thread_ = nullptr;
};

}  // namespace stratovel
