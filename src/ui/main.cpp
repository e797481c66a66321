// The program's entry: the main window and the event loop.

#include <QApplication>
#include <QLocale>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  stratovel::TfrmMain frmMain;
  frmMain.show();
  return app.exec();
}
