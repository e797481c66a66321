// The window's help for a new user on the offscreen platform: the standard
// shortcuts of its commands (pressed, not only set), the user guide of
// Help, and the tooltips of the Invert button and the pages.

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/main_window.h"
#include "ui/user_guide.h"

using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;

namespace {

class WindowHelpTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() { window_.reset(); }

  void commandsHaveTheStandardShortcuts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::newRow("open") << "miOpen" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O)};
    QTest::newRow("save") << "miSave" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S)};
    QTest::newRow("exit") << "miExit" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    QTest::newRow("run") << "miRun"
                         << QList<QKeySequence>{QKeySequence(Qt::Key_F5),
                                                QKeySequence(Qt::CTRL | Qt::Key_R)};
    QTest::newRow("guide") << "miUserGuide" << QList<QKeySequence>{QKeySequence(Qt::Key_F1)};
  }
  void commandsHaveTheStandardShortcuts() {
    QFETCH(QString, action);
    QFETCH(QList<QKeySequence>, keys);
    auto* found = window_->findChild<QAction*>(action);
    QVERIFY(found);
    QCOMPARE(found->shortcuts(), keys);
  }

  // Ctrl+O asks for a survey, F5 inverts it, Ctrl+Q asks before quitting.
  void pressedShortcutsRunTheirCommands() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();
    dialogs_->openName = path;
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(window_->CurrentSurvey().SourceCount, 4);
    window_->CurrentSettings().GridSpacing = 2.0;
    QTest::keyClick(window_.get(), Qt::Key_F5);
    window_->WaitForRun();
    QVERIFY(window_->CurrentModel().HasResult());
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(dialogs_->quitQuestions, 1);
    QVERIFY(window_->isVisible());  // the fake answers Cancel
  }

  // F1 opens the built-in guide beside the window; it names the steps.
  void f1OpensTheUserGuide() {
    QVERIFY(stratovel::UserGuideText().contains(QStringLiteral("File > Open")));
    QTest::keyClick(window_.get(), Qt::Key_F1);
    auto* guide = window_->findChild<QTextBrowser*>(QStringLiteral("tbUserGuide"));
    QVERIFY(guide);
    QVERIFY(guide->isVisible());
    QVERIFY(guide->toPlainText().contains(QStringLiteral("Invert (F5 or Ctrl+R)")));
  }

  void invertAndEveryPageHaveTooltips() {
    QVERIFY(window_->findChild<QPushButton*>(QStringLiteral("btRunInversion"))
                ->toolTip()
                .contains(QStringLiteral("F5")));
    auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"));
    for (int i = 0; i < pages->count(); ++i)
      if (pages->isTabVisible(i))
        QVERIFY2(!pages->tabToolTip(i).isEmpty(), qPrintable(pages->tabText(i)));
  }

 private:
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
};

}  // namespace

QTEST_MAIN(WindowHelpTest)
#include "window_help_test.moc"
