// The window's help for a new user on the offscreen platform: the standard
// shortcuts of its commands (pressed, not only set), the user guide of
// Help, the tooltips of the Invert button and the pages, the hint at the
// first start, and the window's size and splitters kept for the next
// session.

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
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

// The two-layer survey as "lines.csv" in dir; empty when it cannot be written.
QString WriteTwoLayerSurvey(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("lines.csv"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
  return path;
}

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
    const QString path = WriteTwoLayerSurvey(dir);
    QVERIFY(!path.isEmpty());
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
    const QString path = WriteTwoLayerSurvey(dir);
    QVERIFY(!path.isEmpty());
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

  // One vocabulary: the top layer is layer 1 and its velocity v0 on every
  // page, a legend that names a quantity names its layer, and no label,
  // legend, axis or tooltip of the window or its dialog calls a shot a
  // source, a receiver a geophone, or the offset a distance. (The Gathers page names the record
  // settings file's keywords "source" and "receiver", which stay.)
  void oneVocabularyAcrossPages() {
    QTemporaryDir dir;
    const QString path = WriteTwoLayerSurvey(dir);
    QVERIFY(!path.isEmpty());
    dialogs_->openName = path;
    window_->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
    window_->CurrentSettings().GridSpacing = 2.0;
    window_->findChild<QAction*>(QStringLiteral("miRun"))->trigger();
    window_->WaitForRun();
    QVERIFY(window_->CurrentModel().HasResult());

    auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"));
    QStringList texts;  // every text a user reads, with where it stands
    const auto collect = [&](QWidget* root) {
      for (QWidget* widget : root->findChildren<QWidget*>()) {
        bool onGathers = false;
        for (QWidget* up = widget; up; up = up->parentWidget())
          onGathers = onGathers || up->objectName() == QStringLiteral("tsGathers");
        if (onGathers) continue;
        const QString where = widget->objectName() + QStringLiteral(": ");
        if (!widget->toolTip().isEmpty()) texts << where + widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << where + label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << where + button->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
          for (int i = 0; i < combo->count(); ++i) texts << where + combo->itemText(i);
        if (auto* plot = qobject_cast<QCustomPlot*>(widget)) {
          for (int i = 0; i < plot->plottableCount(); ++i)
            texts << where + plot->plottable(i)->name();
          for (QCPAxisRect* rect : plot->axisRects())
            for (QCPAxis* axis : rect->axes()) texts << where + axis->label();
        }
      }
    };
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      QApplication::processEvents();
      texts << pages->tabText(i) + QStringLiteral(": ") + pages->tabToolTip(i);
    }
    collect(window_.get());
    dialogs_->onModal = [&](QDialog& dialog) {
      collect(&dialog);
      return false;
    };
    window_->findChild<QAction*>(QStringLiteral("miConfigure"))->trigger();

    const QRegularExpression source(QStringLiteral("\\b(sources?|geophones?)\\b"),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression distance(QStringLiteral("(source|shot)[-–]receiver distance"),
                                      QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : texts) {
      QVERIFY2(!source.match(text).hasMatch(), qPrintable(text));
      QVERIFY2(!distance.match(text).hasMatch(), qPrintable(text));
    }
    // Where a layer and its quantities meet, both are named, alike.
    for (const QString& expected : {QStringLiteral("pickPlot: layer 2 (v1)"),
                                    QStringLiteral("fitPlot: observed, layer 2 (v1)"),
                                    QStringLiteral("fitPlot: observed, layer 1 (v0)"),
                                    QStringLiteral("sectionPlot: v1 (layer 2)"),
                                    QStringLiteral("sectionPlot: z0 (top of layer 2) ± std")})
      QVERIFY2(std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) {
                             return text.endsWith(expected.section(QStringLiteral(": "), 1)) &&
                                    text.startsWith(expected.section(QStringLiteral(": "), 0, 0));
                           }),
               qPrintable(expected));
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
