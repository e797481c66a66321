// The program's entry: the main window and the event loop. The user's
// settings, known velocities and recent files come back from the last
// session; a travel-time file named on the command line is opened at start.

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include "ui/main_window.h"
#include "ui/session_store.h"
#include "ui/startup.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  // QApplication has taken its own options out of argv.
  QStringList files;
  for (int i = 1; i < argc; ++i) files << QFile::decodeName(argv[i]);
  stratovel::TfrmMain frmMain;
  frmMain.show();
  stratovel::StartSession(frmMain, stratovel::SessionStore::ForUser(), files);
  return app.exec();
}
