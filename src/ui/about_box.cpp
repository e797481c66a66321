#include "ui/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace stratovel {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(204, 106);

  Label1 = new QLabel(QStringLiteral("Stratovel - version 0.2"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setGeometry(40, 16, 150, 34);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  btOK = new QPushButton(QStringLiteral("&OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setGeometry(63, 56, 75, 25);
  btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btOK->setDefault(true);
  btOK->setFocus();
  connect(btOK, &QPushButton::clicked, this, &TfrmAbout::btOKClick);
}

void TfrmAbout::btOKClick() {
  accept();
}

}  // namespace stratovel
