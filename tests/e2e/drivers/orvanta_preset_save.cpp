// The program as `orvanta` starts it, with one change to its presets made as it quits (the current set-up
// saved as the preset "Encore", as Save Current As… does), so that quitting writes the presets file. The
// shipped program writes it only when the user changes a preset, which an end-to-end test without a
// desktop cannot do.
#include "app/App.h"
#include "app/QuitSignals.h"
#include "logic/metronome/PresetLibrary.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);

    installQuitSignals();
    QTimer::singleShot(0, &App::instance(), [] {
        App::instance().start();
        App::instance().presetLibrary(); // read at start, as when the window is opened
        QObject::connect(&MainWindow::ref(), &AppWindow::closing, &App::instance(), [] {
            Preset encore = App::instance().currentSetup();
            encore.name = QStringLiteral("Encore");
            App::instance().presetLibrary().savePreset(encore);
        });
    });
    const int result = QApplication::exec();
    App::destroy();
    return result;
}
