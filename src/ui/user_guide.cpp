/*
 * Reads the user guide from the program's resources and shows it as Markdown in a non-modal
 * window. The window fetches its text through UserGuideText, which registers the resource before
 * opening it.
 */
#include "ui/user_guide.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

// A static library's resources are registered by hand.
static void InitUserGuideResource() {
  // The macro declares a function and must stand outside any namespace, hence this global helper.
  Q_INIT_RESOURCE(user_guide);
}

namespace stratovel {

QString UserGuideText() {
  InitUserGuideResource();
  QFile file(QStringLiteral(":/user-guide.md"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

UserGuideWindow::UserGuideWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUserGuide"));
  setWindowTitle(QStringLiteral("Stratovel - User guide"));
  setModal(false);
  auto* text = new QTextBrowser(this);
  text->setObjectName(QStringLiteral("tbUserGuide"));
  text->setOpenExternalLinks(false);
  text->setMarkdown(UserGuideText());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so it arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* column = new QVBoxLayout(this);
  column->addWidget(text, 1);
  column->addWidget(buttons);
  resize(680, 620);
}

}  // namespace stratovel
