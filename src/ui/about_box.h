#pragma once
// The about box: program name and version with an OK button. Created for
// one modal showing and destroyed after it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace stratovel {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

 private:
  void btOKClick();

  QLabel* Label1;
  QPushButton* btOK;
};

}  // namespace stratovel
