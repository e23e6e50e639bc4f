#include "app/App.h"
#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "tuner/ListenFeed.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "orvanta_config.h"

namespace {
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION_STRING));
}
} // namespace

int main(int argc, char** argv)
{
    // The tuner's feed for other programs runs without a window and needs no display.
    if (ListenFeed::requested(argc, argv))
        return ListenFeed::run(argc, argv);
    // Help and the version are answered on the console, with or without a display. Qt lists its own
    // options (--help-all) only for a GUI application; the off-screen platform needs no display.
    if (CommandLine::asksForInformation(argc, argv)) {
        if (!CommandLine::choosesPlatform(argc, argv))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication console(argc, argv);
        nameApplication();
        return CommandLine().handle(QApplication::arguments()).value_or(0);
    }
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM")
                            || CommandLine::choosesPlatform(argc, argv);
    if (!hasDisplay) {
        std::fputs("orvanta: no display found (DISPLAY and WAYLAND_DISPLAY are not set); it needs a desktop to run\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    nameApplication();
    CommandLine commandLine;
    if (const auto status = commandLine.handle(QApplication::arguments()))
        return *status;
    App::setApplicationIdentity();
    QApplication::setQuitOnLastWindowClosed(false);

    installQuitSignals();
    // Start-up runs inside the event loop, so that a quit asked for while it waits on a message (SIGTERM,
    // a logout) ends that message and the program, instead of leaving it running with no window.
    QTimer::singleShot(0, &App::instance(), [] { App::instance().start(); });
    const int result = QApplication::exec();
    App::destroy();
    return result;
}
