#include "app/App.h"
#include "app/Module1.h"
#include "app/QuitSignals.h"
#include "tuner/ListenFeed.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (ListenFeed::requested(argc, argv)) // the tuner without a window; needs no display
        return ListenFeed::run(argc, argv);
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        std::fputs("orvanta: no display found (DISPLAY and WAYLAND_DISPLAY are not set); it needs a desktop to run\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("orvanta"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvanta.png")));
    QApplication::setQuitOnLastWindowClosed(false);

    installQuitSignals();
    // Start-up runs inside the event loop, so that a quit asked for while it waits on a message (SIGTERM,
    // a logout) ends that message and the program, instead of leaving it running with no window.
    QTimer::singleShot(0, &App::instance(), [] { App::instance().start(); });
    const int result = QApplication::exec();
    App::destroy();
    Module1::resetAll();
    return result;
}
