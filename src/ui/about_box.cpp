#include "ui/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace stratovel {

namespace {

// The box opens at 204 x 106 with the label at (40, 16) and the 75 x 25 OK
// button centred below it at y = 56; the layout keeps that arrangement when
// the box grows.
constexpr QSize kInitialSize(204, 106);
constexpr QMargins kMargins(14, 16, 14, 25);
constexpr int kLabelIndent = 26;
constexpr int kLabelToButton = 6;
constexpr QSize kButtonMinimumSize(75, 25);

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));

  Label1 = new QLabel(QStringLiteral("Stratovel - version 0.2"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  btOK = new QPushButton(QStringLiteral("&OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setMinimumSize(kButtonMinimumSize);
  btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btOK->setDefault(true);
  connect(btOK, &QPushButton::clicked, this, &TfrmAbout::btOKClick);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargins);
  column->setSpacing(kLabelToButton);
  auto* labelRow = new QHBoxLayout;
  labelRow->addSpacing(kLabelIndent);
  labelRow->addWidget(Label1, 1);
  column->addLayout(labelRow, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(btOK);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);

  resize(kInitialSize);
  btOK->setFocus();
}

void TfrmAbout::btOKClick() {
  accept();
}

}  // namespace stratovel
