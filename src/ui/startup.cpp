/*
 * Attaches the session store to the window first, then queues the opening of the first argument's
 * file.
 */
#include "ui/startup.h"

#include <QTimer>

#include "ui/main_window.h"
#include "ui/session_store.h"

namespace stratovel {

void StartSession(TfrmMain& window, std::unique_ptr<SessionStore> store,
                  const QStringList& arguments) {
  window.AttachSession(std::move(store));
  if (arguments.isEmpty()) return;
  const QString path = arguments.front();
  // The path is captured by value, as arguments may be gone when the timer fires; destroying
  // window first cancels the call.
  QTimer::singleShot(0, &window, [&window, path] { window.OpenFile(path); });
}

}  // namespace stratovel
