#pragma once
// Help > User guide: the short guide of docs/user-guide.md, built into the
// program, in a window of its own that stays open beside the main window.

#include <QDialog>
#include <QString>

namespace stratovel {

// The guide's Markdown text; empty only if the build lost its resource.
QString UserGuideText();

class UserGuideWindow : public QDialog {
  Q_OBJECT

 public:
  explicit UserGuideWindow(QWidget* parent = nullptr);
};

}  // namespace stratovel
