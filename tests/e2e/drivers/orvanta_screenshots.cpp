// Opens every window of the program the way its menu items do, saves a picture of each into the
// folder given (<object name>.png, at the screen's scale, e.g. QT_SCALE_FACTOR=2) and lists every
// caption that does not fit its control. Exit status 1 when some caption is cut off.
//   orvanta_screenshots <folder>        (scripts/screenshots.sh runs it at 1x and 2x under Xvfb)
#include "app/App.h"
#include "help/AboutBox.h"
#include "help/Help.h"
#include "update/UpdateCheckWindow.h"
#include "instruments/InstrumentEditor.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/RhythmChoice.h"
#include "logic/metronome/PresetLibrary.h"
#include "logic/sound/LinkChoice.h"
#include "mainwindow/MainWindow.h"
#include "practice/PracticeWindow.h"
#include "presets/PresetsWindow.h"
#include "rhythm/RhythmWindow.h"
#include "sound/LinkMonitor.h"
#include "sound/SoundDriver.h"
#include "support/ClippedText.h"
#include "support/OfflineDriver.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"
#include "tuner/TunerWindow.h"
#include "update/UpdateWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {
// Shows a session with two peers at a fractional tempo for the pictures with Link on; joins none.
class PictureSession : public OfflineDriver {
public:
    LinkStatus linkStatus() const override
    {
        LinkStatus status;
        status.enabled = true;
        status.peers = 2;
        status.tempo = 121.5;
        return status;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    int clipped = 0;
    QTimer::singleShot(0, &App::instance(), [&] {
        App& app = App::instance();
        app.start();
        app._InstrumentDataShow_Action();
        app._OffsetbyCentsShowOffsetbyCentsWindow_Action();
        app._LucyTuningShowLucyTuningWindow_Action();
        app._CheckForUpdateCheckNow_Action();
        app._HelpShow_Action();
        app._OrvantaHelpAbout_Action();
        // The Rhythm window with a bar of 7 in 2+2+3, a silent beat and subdivisions.
        Rhythm rhythm = *Rhythm::grouped({2, 2, 3});
        rhythm.levels[5] = BeatLevel::Silent;
        rhythm.levels[6] = BeatLevel::Soft;
        rhythm.subdivisions = 2;
        app.rhythmChoice().setRhythm(rhythm);
        app._MetronomeRhythmAndSound_Action();
        // The Presets window with a few presets and a set list played up to its second song.
        PresetLibrary& presets = app.presetLibrary();
        for (const auto& [name, tempo] : {std::pair{"Warm-up", 80}, {"Ballad", 66}, {"Swing tune", 168}, {"Blues in 12/8", 96}}) {
            Preset preset = app.currentSetup();
            preset.name = QString::fromUtf8(name);
            preset.tempo = tempo;
            presets.savePreset(preset);
        }
        presets.addSetList(QStringLiteral("Friday gig"));
        presets.setSetListPresets(QStringLiteral("Friday gig"), {QStringLiteral("Warm-up"), QStringLiteral("Swing tune"),
                                                                 QStringLiteral("Ballad"), QStringLiteral("Blues in 12/8")});
        presets.chooseSetList(QStringLiteral("Friday gig"));
        presets.step(+1);
        presets.step(+1);
        app._MetronomePresets_Action();
        // The Practice window with a count-in, the trainer and muted bars set.
        PracticeSetup practice;
        practice.countIn.bars = 1;
        practice.trainer = {true, 90, 120, 5, 4};
        practice.gaps.play = 3;
        practice.gaps.mute = 1;
        app.practiceChoice().setSetup(practice);
        app._MetronomePractice_Action();
        // The update window starts its check when it opens; it asks no server outside this machine.
        UpdateWindow::setServerAddress(QStringLiteral("http://127.0.0.1:9"));
        UpdateWindow::ref();
        // Both panels of the main window: the tune-up panel shows controls the metronome panel hides.
        QTimer::singleShot(500, &app, [&] {
            MainWindow& main = MainWindow::ref();
            const QList<QWidget*> windows{&main, &InstrumentEditor::ref(), &OffsetByCentsWindow::ref(), &LucyTuningWindow::ref(),
                                          &UpdateCheckWindow::ref(), &Help::ref(), &AboutBox::ref(), &UpdateWindow::ref(),
                                          &TunerWindow::ref(), &app.rhythmWindow(),
                                          &app.presetsWindow(), &app.practiceWindow()};
            for (QWidget* window : windows) {
                window->grab().save(folder + u'/' + window->objectName() + QStringLiteral(".png"));
                for (const QString& line : clippedCaptions(*window)) {
                    std::printf("%s/%s\n", qPrintable(window->objectName()), qPrintable(line));
                    ++clipped;
                }
            }
            main.TuneUpMode->click();
            main.grab().save(folder + QStringLiteral("/Window1-tune-up.png"));
            for (const QString& line : clippedCaptions(main)) {
                std::printf("%s (tune-up)/%s\n", qPrintable(main.objectName()), qPrintable(line));
                ++clipped;
            }
            // Link on, in a pretended session (no network is used): the main window shows the session's
            // tempo and peers, the Rhythm window its switches.
            static PictureSession session;
            SoundDriver::install(&session);
            main.MetronomeMode->click();
            app.linkChoice().setEnabled(true);
            app.linkMonitor().readStatus();
            for (QWidget* window : QList<QWidget*>{&main, &app.rhythmWindow()}) {
                window->grab().save(folder + u'/' + window->objectName() + QStringLiteral("-link.png"));
                for (const QString& line : clippedCaptions(*window)) {
                    std::printf("%s (Link)/%s\n", qPrintable(window->objectName()), qPrintable(line));
                    ++clipped;
                }
            }
            app.linkChoice().setEnabled(false);
            SoundDriver::install(nullptr);
            app.quitProgram();
        });
    });
    QApplication::exec();
    App::destroy();
    return clipped ? 1 : 0;
}
