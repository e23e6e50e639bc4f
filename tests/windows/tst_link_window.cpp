// Link in the windows: the switches of the Metronome menu and the Rhythm window in step with each other
// and kept between runs, the peers shown, the session's tempo in the main window (fractional, outside the
// markings' range) and the user's tempo sent to it, Start and Stop shared with Start/Stop Sync, the wait
// for the session's bar told, and the tempo kept when Link goes off. The driver is a fake that reports
// the status the test sets: no session is ever joined here.
#include "app/App.h"
#include "frame/ProgramMenu.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/TempoTable.h"
#include "logic/sound/LinkChoice.h"
#include "logic/text/SettingsFile.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "practice/PracticeWindow.h"
#include "rhythm/RhythmWindow.h"
#include "sound/LinkMonitor.h"
#include "sound/SoundDriver.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {
// The offline driver with a session it only pretends to have: it records what it is told and reports
// the status the test gives it. A tempo given before it joins is the one its session would start with.
class FakeLinkDriver : public OfflineDriver {
public:
    QList<LinkSettings> settingsTold;
    QList<double> startTempos;
    QList<double> temposSent;
    QList<bool> playingSent;
    LinkStatus session;

    void setLink(const LinkSettings& settings) override { settingsTold << settings; }
    LinkStatus linkStatus() const override { return session; }
    void setLinkTempo(double bpm) override
    {
        (!settingsTold.isEmpty() && settingsTold.last().enabled ? temposSent : startTempos) << bpm;
    }
    void setLinkPlaying(bool playing) override { playingSent << playing; }
    void setLinkCountIn(int bars, LinkCountVoice voice) override { countIns << qMakePair(bars, voice); }
    QList<QPair<int, LinkCountVoice>> countIns;
    void setLinkTrainer(const SpeedTrainer& trainer) override { trainers << trainer; }
    QList<SpeedTrainer> trainers;
};
} // namespace

class TestLinkWindow : public QObject {
    Q_OBJECT

    std::optional<CleanPreferences> m_preferences;
    std::optional<FakePlatform> m_platform;
    std::unique_ptr<FakeLinkDriver> m_driver;

    static QAction* item(const char* name) { return App::instance().programMenu().item(QString::fromLatin1(name)); }
    static LinkMonitor& monitor() { return App::instance().linkMonitor(); }
    static MainWindow& started()
    {
        App::instance().start();
        return MainWindow::ref();
    }
    RhythmWindow& rhythmWindow()
    {
        item("MetronomeRhythmAndSound")->trigger();
        return App::instance().rhythmWindow();
    }
    // Link on from the menu, the session as given, one reading of it.
    MainWindow& linkedTo(const LinkStatus& session)
    {
        MainWindow& w = started();
        m_driver->session = session;
        item("MetronomeLink")->trigger();
        return w;
    }
    void sessionNow(const LinkStatus& session)
    {
        m_driver->session = session;
        monitor().readStatus();
    }
    static LinkStatus session(double tempo, int peers = 1)
    {
        LinkStatus s;
        s.enabled = true;
        s.peers = peers;
        s.tempo = tempo;
        return s;
    }
    static QString highlighted(MainWindow& w)
    {
        const std::array<Rectangle*, 8> boxes = w.tempoBoxes();
        for (int box = 0; box < 8; ++box)
            if (boxes[box]->fillColor() != QColor(Qt::white))
                return QString::fromLatin1(TempoTable::kMarkings[box].name);
        return QString();
    }

private slots:
    void init()
    {
        RecordingOutput::install();
        m_preferences.emplace();
        m_platform.emplace();
        m_driver = std::make_unique<FakeLinkDriver>();
        SoundDriver::install(m_driver.get());
    }
    void cleanup()
    {
        App::instance().quitProgram();
        resetProgram();
        SoundDriver::install(nullptr);
        m_driver.reset();
        m_platform.reset();
        m_preferences.reset();
    }

    // The settings file: what is written is read back, and what cannot be read stays at its default.
    void fileLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<int>("offset");
        QTest::newRow("empty: off") << QStringList() << false << false << 0;
        QTest::newRow("written") << QStringList{"link=on", "start-stop-sync=on", "latency-offset-ms=-25"} << true << true << -25;
        QTest::newRow("spaces, plus sign") << QStringList{" link = on", "latency-offset-ms= +30 "} << true << false << 30;
        QTest::newRow("garbled") << QStringList{"link=yes", "start-stop-sync=", "latency-offset-ms=12ms", "=on", "junk"}
                                 << false << false << 0;
        QTest::newRow("offset held to its range") << QStringList{"latency-offset-ms=-250"} << false << false << -100;
        QTest::newRow("offset far too long") << QStringList{"latency-offset-ms=99999999999"} << false << false << 0;
    }
    void fileLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, enabled);
        QFETCH(bool, sync);
        QFETCH(int, offset);
        const LinkSettings s = LinkChoice::parse(lines);
        QCOMPARE(s.enabled, enabled);
        QCOMPARE(s.startStopSync, sync);
        QCOMPARE(s.latencyOffsetMs, offset);
        QCOMPARE(LinkChoice::parse(LinkChoice::lines(s)), s);
    }

    // The menu's switches and the Rhythm window's show one choice, whichever changes it; Start/Stop Sync
    // and the offset can be changed only while Link is on; the driver is told; the next run has it all.
    void switchesInStepAndKept()
    {
        started();
        RhythmWindow& r = rhythmWindow();
        QAction* link = item("MetronomeLink");
        QAction* sync = item("MetronomeLinkStartStopSync");
        QVERIFY(link->isCheckable() && sync->isCheckable());
        QVERIFY(!link->isChecked() && !r.linkEnabled->isChecked());
        QVERIFY(!sync->isEnabled() && !r.linkStartStopSync->isEnabled() && !r.linkLatencyOffset->isEnabled());
        QVERIFY(r.linkPeers->text().isEmpty());
        QVERIFY(m_driver->settingsTold.isEmpty()); // off: the driver is asked nothing

        link->trigger();
        QVERIFY(r.linkEnabled->isChecked());
        QVERIFY(sync->isEnabled() && r.linkStartStopSync->isEnabled() && r.linkLatencyOffset->isEnabled());
        QCOMPARE(m_driver->settingsTold.last().enabled, true);
        QCOMPARE(r.linkPeers->text(), QStringLiteral("No peers"));

        r.linkStartStopSync->click();
        QVERIFY(sync->isChecked());
        r.linkLatencyOffset->setValue(-40);
        QCOMPARE(r.linkLatencyOffset->suffix(), QStringLiteral(" ms"));
        QCOMPARE(m_driver->settingsTold.last(), (LinkSettings{true, true, -40}));
        sync->trigger();
        QVERIFY(!r.linkStartStopSync->isChecked());
        sync->trigger();

        // Kept: the file holds it, and a new run reads it.
        const QString path = LinkChoice::defaultPath();
        QCOMPARE(SettingsFile::read(path).lines,
                 (QStringList{"link=on", "start-stop-sync=on", "latency-offset-ms=-40"}));
        QCOMPARE(LinkChoice(path).settings(), (LinkSettings{true, true, -40}));

        r.linkEnabled->click();
        QVERIFY(!link->isChecked());
        QVERIFY(sync->isChecked() && !sync->isEnabled()); // kept, but not in use
        QCOMPARE(m_driver->settingsTold.last(), (LinkSettings{false, true, -40}));
        QVERIFY(r.linkPeers->text().isEmpty());
    }

    // A choice that cannot be written is told once, and holds for the run.
    void unwritableFileTold()
    {
        started();
        QVERIFY(QDir().mkpath(LinkChoice::defaultPath())); // a folder where the file would be
        item("MetronomeLink")->trigger();
        QVERIFY(App::instance().linkChoice().enabled());
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY2(m_platform->messages.first().contains(QStringLiteral("orvanlink.txt")), qPrintable(m_platform->messages.first()));
        QCOMPARE(m_driver->settingsTold.last().enabled, true);
    }

    // A run that starts with Link on: the switches show it at once, the driver is told at the first
    // reading (the sound module may still be loading when the window shows), the poll runs only while on.
    void onFromTheLastRun()
    {
        QVERIFY(SettingsFile::write(LinkChoice::defaultPath(), {"link=on"}));
        MainWindow& w = started();
        QVERIFY(item("MetronomeLink")->isChecked());
        QVERIFY(m_driver->settingsTold.isEmpty());
        QTimer* poll = monitor().poll;
        QVERIFY(poll->isActive());
        QCOMPARE(poll->interval(), LinkMonitor::kPollMs);
        QVERIFY(!poll->isSingleShot());
        m_driver->session = session(120, 2);
        monitor().readStatus(); // as the timer fires
        QCOMPARE(m_driver->settingsTold.size(), 1);
        QCOMPARE(m_driver->startTempos, QList<double>{146});
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("120"));
        QCOMPARE(w.linkNotice->text(), QStringLiteral("Link: 2 peers"));
        item("MetronomeLink")->trigger();
        QVERIFY(!poll->isActive());
    }

    void peersShown_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "" << "No peers";
        QTest::newRow("one") << 1 << "" << "1 peer";
        QTest::newRow("three") << 3 << "" << "3 peers";
        // On without a session: the reason is in the tips.
        QTest::newRow("module missing") << 0 << "Link is not available: the program's Link module could not be loaded: "
                                                "orvanta-link.so was not found in /usr/bin."
                                        << "Not available";
    }
    void peersShown()
    {
        QFETCH(int, peers);
        QFETCH(QString, error);
        QFETCH(QString, text);
        MainWindow& w = linkedTo(session(120, 0));
        RhythmWindow& r = rhythmWindow();
        LinkStatus now = session(error.isEmpty() ? 120 : 0, peers);
        now.error = error;
        sessionNow(now);
        QCOMPARE(r.linkPeers->text(), text);
        QCOMPARE(r.linkPeers->toolTip(), error);
        QCOMPARE(r.linkPeers->accessibleDescription(), error);
        QVERIFY(w.linkNotice->isVisibleTo(&w));
        QCOMPARE(w.linkNotice->text(), QStringLiteral("Link: ") + text);
        QCOMPARE(w.linkNotice->toolTip(), error);
        // Off: nothing is said any more.
        item("MetronomeLink")->trigger();
        QVERIFY(r.linkPeers->text().isEmpty() && r.linkPeers->toolTip().isEmpty());
        QVERIFY(!w.linkNotice->isVisibleTo(&w) && w.linkNotice->toolTip().isEmpty());
    }

    // The session's tempo as it is; the marking of its whole beat, none outside the markings' range.
    void sessionTempoShown_data()
    {
        QTest::addColumn<double>("tempo");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("marking");
        QTest::newRow("fractional") << 121.5 << "121.5" << "Allegro";
        QTest::newRow("whole") << 90.0 << "90" << "Andante";
        QTest::newRow("two decimals") << 60.25 << "60.25" << "Largo";
        QTest::newRow("rounds up to the next marking") << 60.5 << "60.5" << "Larghetto";
        QTest::newRow("above the range") << 250.0 << "250" << "";
        QTest::newRow("below the range") << 30.75 << "30.75" << "";
    }
    void sessionTempoShown()
    {
        QFETCH(double, tempo);
        QFETCH(QString, shown);
        QFETCH(QString, marking);
        MainWindow& w = linkedTo(session(tempo));
        QCOMPARE(w.BeatDisplay->text(), shown);
        QCOMPARE(w.Pace->text(), marking);
        QCOMPARE(highlighted(w), marking);
        // Alone, the session would start at the window's tempo; a newcomer takes the session's.
        QCOMPARE(m_driver->startTempos, QList<double>{146});
        QVERIFY(m_driver->temposSent.isEmpty());
    }

    // Arrows step the tempo shown by one, boxes and taps set theirs: each goes to the session and shows
    // at once, and stays shown while the session has not yet taken it.
    void userTempoGoesToSession()
    {
        MainWindow& w = linkedTo(session(121.5));
        w.UpDownArrows1_Up();
        QCOMPARE(m_driver->temposSent, QList<double>{122.5});
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("122.5"));
        sessionNow(session(121.5, 2)); // the session has not caught up yet
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("122.5"));
        sessionNow(session(122.5, 2));
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("122.5"));

        w.Canvases[1]->press(); // Larghetto
        QCOMPARE(m_driver->temposSent.last(), double(TempoTable::kMarkings[1].preset));
        QCOMPARE(w.BeatDisplay->text(), QString::number(TempoTable::kMarkings[1].preset));

        w.tapClock = [] { return std::int64_t(1000); };
        w.tap();
        w.tapClock = [] { return std::int64_t(1500); };
        w.tap();
        QCOMPARE(m_driver->temposSent.last(), 120.0);

        // Two quick steps: the session passing through the first does not show it again.
        sessionNow(session(120, 2));
        w.UpDownArrows1_Up();
        w.UpDownArrows1_Up();
        QCOMPARE(m_driver->temposSent.mid(m_driver->temposSent.size() - 2), (QList<double>{121, 122}));
        sessionNow(session(121, 2));
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("122"));
        // A peer's change meanwhile wins.
        sessionNow(session(99.5, 2));
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("99.5"));
        QCOMPARE(w.metronome.tempo(), 100);
    }

    // From outside 40 … 210 the arrows lead back into it, never further out.
    void arrowsOutsideTheRange_data()
    {
        QTest::addColumn<double>("tempo");
        QTest::addColumn<int>("by");
        QTest::addColumn<double>("sent"); // 0: nothing
        QTest::newRow("above, down") << 250.0 << -1 << 249.0;
        QTest::newRow("above, up") << 250.0 << +1 << 0.0;
        QTest::newRow("below, up") << 30.0 << +1 << 31.0;
        QTest::newRow("below, down") << 30.0 << -1 << 0.0;
        QTest::newRow("near the top") << 209.5 << +1 << 210.0;
        QTest::newRow("near the bottom") << 40.5 << -1 << 40.0;
    }
    void arrowsOutsideTheRange()
    {
        QFETCH(double, tempo);
        QFETCH(int, by);
        QFETCH(double, sent);
        MainWindow& w = linkedTo(session(tempo));
        by > 0 ? w.UpDownArrows1_Up() : w.UpDownArrows1_Down();
        QCOMPARE(m_driver->temposSent, sent > 0 ? QList<double>{sent} : QList<double>{});
    }

    // With Start/Stop Sync the session's Start and Stop are the window's, and the user's go to the
    // session; without it neither.
    void startStopSync_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("sync") << true;
        QTest::newRow("no sync") << false;
    }
    void startStopSync()
    {
        QFETCH(bool, sync);
        App::instance().linkChoice().setStartStopSync(sync);
        MainWindow& w = linkedTo(session(120));
        LinkStatus playing = session(120);
        playing.sessionPlaying = true;
        sessionNow(playing);
        QCOMPARE(w.metronome.sounding(), sync);
        QVERIFY(m_driver->playingSent.isEmpty()); // the session's own Start is not sent back

        if (!sync)
            w.StartL->click();
        w.beatStart->runPending();
        w.StopL->click();
        QCOMPARE(m_driver->playingSent, sync ? QList<bool>{false} : QList<bool>{});
        sessionNow(playing); // the session still plays for a moment: the window stays stopped
        QVERIFY(!w.metronome.started());
        LinkStatus stopped = session(120);
        sessionNow(stopped);
        w.StartL->click();
        QCOMPARE(m_driver->playingSent, sync ? (QList<bool>{false, true}) : QList<bool>{});
        playing.peers = 2;
        sessionNow(playing);
        sessionNow(stopped);
        QCOMPARE(w.metronome.started(), !sync); // the session's Stop
    }

    // Start waits for the session's bar, and says so.
    void waitingForTheBar()
    {
        MainWindow& w = linkedTo(session(120, 1));
        w.StartL->click();
        LinkStatus waiting = session(120, 1);
        waiting.waitingForBar = true;
        sessionNow(waiting);
        QCOMPARE(w.linkNotice->text(), QStringLiteral("Link: waiting for the session\u2019s bar\u2026"));
        QVERIFY(w.linkNotice->isVisibleTo(&w));
        QVERIFY2(w.linkNotice->fontMetrics().horizontalAdvance(w.linkNotice->text()) <= w.linkNotice->contentsRect().width(),
                 "the notice is cut off");
        sessionNow(session(120, 1));
        QCOMPARE(w.linkNotice->text(), QStringLiteral("Link: 1 peer"));
        // Alone, a count-in is the only wait, as without Link: the notice stays.
        LinkStatus counting = session(120, 0);
        counting.waitingForBar = true;
        sessionNow(counting);
        QCOMPARE(w.linkNotice->text(), QStringLiteral("Link: No peers"));
    }

    // Link off keeps the session's last tempo, rounded into 40 … 210, and the window is as before.
    void offKeepsTheTempo_data()
    {
        QTest::addColumn<double>("tempo");
        QTest::addColumn<int>("kept");
        QTest::newRow("fractional") << 121.5 << 122;
        QTest::newRow("above the range") << 250.0 << 210;
        QTest::newRow("below the range") << 30.0 << 40;
    }
    void offKeepsTheTempo()
    {
        QFETCH(double, tempo);
        QFETCH(int, kept);
        MainWindow& w = linkedTo(session(tempo));
        w.tapClock = [] { return std::int64_t(5000); }; // no time passes: the beat timer keeps its period
        w.StartL->click();
        w.beatStart->runPending();
        item("MetronomeLink")->trigger();
        QCOMPARE(w.metronome.tempo(), kept);
        QCOMPARE(w.BeatDisplay->text(), QString::number(kept));
        QCOMPARE(highlighted(w), QString::fromLatin1(TempoTable::kMarkings[*TempoTable::boxOf(kept)].name));
        QCOMPARE(w.Pace->text(), highlighted(w));
        QVERIFY(!w.linkNotice->isVisibleTo(&w));
        QCOMPARE(w.beatTimer->interval(), TempoTable::beatPeriodMs(kept));
        QVERIFY(w.metronome.sounding());
        // The arrows step the window's own tempo again, and nothing goes to a session.
        const int sentBefore = int(m_driver->temposSent.size());
        const int step = kept > TempoTable::kSlowest ? -1 : +1;
        step < 0 ? w.UpDownArrows1_Down() : w.UpDownArrows1_Up();
        QCOMPARE(w.metronome.tempo(), kept + step);
        QCOMPARE(int(m_driver->temposSent.size()), sentBefore);
        // On again: a session without peers would start at the window's tempo.
        item("MetronomeLink")->trigger();
        QCOMPARE(m_driver->startTempos.last(), double(kept + step));
    }

    // Link never turned on: the window opens as it always has.
    // With Link on the session gives the tempo and the bars: the metronome plays the session's beat, no
    // plan of its own (muted bars are left aside). Its count-in and speed trainer go to the driver, to
    // fill the wait for the session's bar and to step the session's tempo; with Link off the driver is
    // told neither.
    void practiceGoesToTheSession()
    {
        PracticeSetup setup;
        setup.trainer = {true, 60, 70, 1, 4};
        setup.countIn = {2, false};
        setup.gaps.play = 1;
        setup.gaps.mute = 1;
        App::instance().practiceChoice().setSetup(setup);
        started().StartL_Action();
        started().StopL_Action();
        QVERIFY(m_driver->countIns.isEmpty() && m_driver->trainers.isEmpty());
        // The Practice window says what the session leaves aside while Link is on.
        const QLabel* hint = App::instance().practiceWindow().practiceHint;
        QVERIFY(!hint->text().contains(QStringLiteral("Link")));
        MainWindow& w = linkedTo(session(120));
        QVERIFY2(hint->text().contains(QStringLiteral("muted bars and the tempo map are not played")), qPrintable(hint->text()));
        w.StartL_Action();
        m_driver->advance(1100);
        QVERIFY(m_driver->rendered.size() >= 3);
        QCOMPARE(m_driver->rendered[1] - m_driver->rendered[0], 22050);
        QCOMPARE(m_driver->rendered[2] - m_driver->rendered[1], 22050); // not muted
        w.StopL_Action();
        QCOMPARE(m_driver->countIns, (QList<QPair<int, LinkCountVoice>>{{2, LinkCountVoice::Click}}));
        QCOMPARE(m_driver->trainers, QList<SpeedTrainer>{setup.trainer});
    }

    void offLooksAsBefore()
    {
        MainWindow& w = started();
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("146"));
        QCOMPARE(w.Pace->text(), QStringLiteral("Allegro"));
        QVERIFY(!w.linkNotice->isVisibleTo(&w));
        QVERIFY(!monitor().poll->isActive());
        w.UpDownArrows1_Up();
        w.StartL->click();
        w.StopL->click();
        QVERIFY(m_driver->settingsTold.isEmpty() && m_driver->temposSent.isEmpty() && m_driver->playingSent.isEmpty());
    }
};

QTEST_MAIN(TestLinkWindow)
#include "tst_link_window.moc"
