// The window's help for a new user on the offscreen platform: the standard
// shortcuts of its commands (pressed, not only set), the user guide of
// Help, the tooltips of the Invert button and the pages, the hint at the
// first start, and the window's size and splitters kept for the next
// session.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <memory>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/main_window.h"
#include "ui/session_store.h"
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

  // Before a survey is read the window says how to begin and offers the
  // recent files; a click on one opens it and the hint goes.
  void startHintOffersTheRecentFiles() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();
    auto store = std::make_unique<stratovel::SessionStore>(std::make_unique<QSettings>(
        dir.filePath(QStringLiteral("session.ini")), QSettings::IniFormat));
    store->AddRecentFile(path);
    window_->AttachSession(std::move(store));
    auto* hint = window_->findChild<QLabel*>(QStringLiteral("lbStartHint"));
    QVERIFY(hint && hint->isVisible());
    QVERIFY(hint->text().startsWith(QStringLiteral("Open a survey to begin")));
    QVERIFY(hint->text().contains(QStringLiteral(">lines.csv</a>")));
    const QString link = hint->text().section(QStringLiteral("href=\""), 1).section('"', 0, 0);
    emit hint->linkActivated(link);
    QCOMPARE(window_->CurrentSurvey().SourceCount, 4);
    QVERIFY(!hint->isVisible());
  }

  // The first window opens at its small initial size, where the maps are
  // cramped: the hint offers to enlarge it, within the screen; the offer
  // goes once taken.
  void startHintOffersToEnlargeTheFirstWindow() {
    QCOMPARE(window_->size(), QSize(487, 312));
    QCOMPARE(window_->pos(), QPoint(260, 153));
    auto* hint = window_->findChild<QLabel*>(QStringLiteral("lbEnlargeHint"));
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("Enlarge the window</a>")),
             qPrintable(hint->text()));
    emit hint->linkActivated(hint->text().section(QStringLiteral("href=\""), 1).section('"', 0, 0));
    const QRect available = window_->screen()->availableGeometry();
    QVERIFY2(window_->width() > 487 && window_->height() > 312,
             qPrintable(QStringLiteral("%1 x %2").arg(window_->width()).arg(window_->height())));
    QVERIFY(window_->width() <= std::max(1000, available.width()));
    QVERIFY(window_->height() <= std::max(700, available.height()));
    QVERIFY(available.contains(window_->frameGeometry().topLeft()));
    QVERIFY(!hint->isVisible());
  }

  // The size and the splitter positions of one session are those of the
  // next; without a kept layout the window has its initial size.
  void windowLayoutIsKeptForTheNextSession() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("session.ini"));
    auto storeOf = [&] {
      return std::make_unique<stratovel::SessionStore>(
          std::make_unique<QSettings>(ini, QSettings::IniFormat));
    };
    window_->AttachSession(storeOf());
    QCOMPARE(window_->size(), QSize(487, 312));
    window_->resize(900, 640);
    auto* splitter = window_->findChild<QSplitter*>(QStringLiteral("picksSplitter"));
    QVERIFY(splitter);
    splitter->setSizes({300, 500});
    const QList<int> sizes = splitter->sizes();
    dialogs_->quitAnswer = true;
    QVERIFY(window_->close());
    window_.reset();

    auto fake = std::make_unique<FakeDialogs>();
    TfrmMain next(std::move(fake));
    next.show();
    next.AttachSession(storeOf());
    QCOMPARE(next.size(), QSize(900, 640));
    QVERIFY(!next.findChild<QLabel*>(QStringLiteral("lbEnlargeHint"))->isVisible());
    QCOMPARE(next.findChild<QSplitter*>(QStringLiteral("picksSplitter"))->sizes(), sizes);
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
