/*
 * Runs a session on its own thread and turns what the run reports into signals. Start() launches
 * Run(), which passes this object to the session as its host, so status, progress, errors and
 * cancel checks are all called on the worker thread. Run() catches whatever the session throws and
 * then emits finished once.
 */
#include "ui/run_worker.h"

#include <QMetaType>
#include <QThread>
#include <exception>
#include <iostream>
#include <utility>

#include "common/user_message.h"
#include "engine/run/inversion_run.h"

namespace stratovel {

RunWorker::RunWorker(std::unique_ptr<RunSession> session, Model startModel, QObject* parent)
    : QObject(parent), session_(std::move(session)), model_(std::move(startModel)) {
  // A signal that crosses threads is queued with a copy of its arguments, which needs Model to be
  // a registered type.
  qRegisterMetaType<stratovel::Model>("stratovel::Model");
  iterations_ = session_->Iterations();
}

RunWorker::~RunWorker() {
  if (thread_) {
    // The thread uses this object, so it has to end before the members are destroyed.
    cancel_ = true;
    thread_->wait();
  }
}

void RunWorker::Start() {
  thread_ = QThread::create([this] { Run(); });
  thread_->setParent(this);
  emit progress(0, iterations_ + 1);
  thread_->start();
}

bool RunWorker::IsRunning() const {
  return thread_ && thread_->isRunning();
}

void RunWorker::Wait() {
  if (thread_) thread_->wait();
}

void RunWorker::Run() {
  QString error;
  bool cancelled = false;
  try {
    session_->Run(*this, model_, [this](const Model& model) { return IterationCompleted(model); });
  } catch (const RunCancelled&) {
    cancelled = true;
  } catch (...) {
    error = QString::fromStdString(UserMessage(std::current_exception()));
  }
  // Released before finished is emitted, so a receiver can start another run on the same outputs.
  session_->ReleaseLock();
  emit finished(error, cancelled);
}

void RunWorker::SetStatusText(const std::string& text) {
  emit statusText(QString::fromStdString(text));
}

void RunWorker::Progress(int done, int total) {
  emit progress(done, total);
}

void RunWorker::ShowError(const std::string& message) {
  emit nonFatalError(QString::fromStdString(message));
}

bool RunWorker::IterationCompleted(const Model& model) {
  std::cout << IterationReport(model) << '\n' << std::flush;
  emit iterationCompleted(model);
  return true;
}

}  // namespace stratovel
