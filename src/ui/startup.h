#pragma once
// How the program starts a session: the window takes the settings, known
// velocities and recent files from store, and the first of the command
// line's arguments (after the program's own name and the toolkit's options),
// if any, is opened as a travel-time file once the event loop runs.

#include <QStringList>
#include <memory>

namespace stratovel {

class SessionStore;
class TfrmMain;

void StartSession(TfrmMain& window, std::unique_ptr<SessionStore> store,
                  const QStringList& arguments);

}  // namespace stratovel
