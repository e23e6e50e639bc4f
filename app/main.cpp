#include "app/App.h"
#include "app/CommandLine.h"
#include "app/MetronomeFeed.h"
#include "app/QuitSignals.h"
#include "tuner/ListenFeed.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "orvanta_config.h"

namespace {
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION_STRING));
}

// While the application object is made: a display that cannot be opened ends the program with one clear
// line and the exit status for no display, where Qt would abort (status 134) after a page about
// reinstalling. Qt's reasons from the platform plug-in (qt.qpa.*) are held back until it is known
// whether the display opened; the first names the display ("could not connect to display :5").
QtMessageHandler g_previousHandler = nullptr;
struct HeldBack {
    QtMsgType type;
    QByteArray category;
    QString message;
};
QList<HeldBack> g_heldBack;
QString g_platformReason;

void messageWhileOpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QString reason = (g_platformReason.isEmpty() ? message.section(u'\n', 0, 0) : g_platformReason).trimmed();
        std::fprintf(stderr, "orvanta: the display could not be opened (%s); it needs a desktop to run\n",
                     qPrintable(reason));
        std::fflush(stderr);
        std::_Exit(CommandLine::kNoDisplayStatus);
    }
    const char* category = context.category ? context.category : "";
    if (std::strncmp(category, "qt.qpa", 6) == 0) {
        if (g_platformReason.isEmpty())
            g_platformReason = message;
        g_heldBack.append({type, QByteArray(category), message});
        return;
    }
    g_previousHandler(type, context, message);
}

// Opens the display (the application object) with the handler above in place; what was held back is
// said after all when the display opened.
void openDisplay(std::optional<QApplication>& application, int& argc, char** argv)
{
    g_previousHandler = qInstallMessageHandler(messageWhileOpeningDisplay);
    application.emplace(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    for (const HeldBack& held : std::as_const(g_heldBack))
        g_previousHandler(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()), held.message);
    g_heldBack.clear();
}
} // namespace

int main(int argc, char** argv)
{
    // The whole command line is read and checked first; only then does anything happen.
    nameApplication();
    CommandLine commandLine;
    const QStringList arguments = CommandLine::fromArgv(argc, argv);
    switch (commandLine.read(arguments)) {
    case CommandLine::Request::Mistake:
        return commandLine.tellMistake();
    case CommandLine::Request::Listen:
        // The tuner's feed for other programs runs without a window and needs no display.
        return ListenFeed::run(argc, argv, commandLine.tuning());
    case CommandLine::Request::Metronome:
        // The metronome without a window, and its click track to a file, need no display either.
        return MetronomeFeed::play(argc, argv, commandLine.metronome());
    case CommandLine::Request::Export:
        return MetronomeFeed::exportTrack(argc, argv, commandLine.metronome());
    case CommandLine::Request::Information: {
        // Help and the version are answered on the console, with or without a display. Qt lists its own
        // options (--help-all) only for a GUI application; the off-screen platform needs no display.
        if (!CommandLine::givesQtOption(arguments, QLatin1StringView("platform")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        std::optional<QApplication> console;
        openDisplay(console, argc, argv);
        nameApplication();
        return commandLine.answer();
    }
    case CommandLine::Request::Run:
        break;
    }
    // A platform chosen (-platform, QT_QPA_PLATFORM) may need no display; one named (-display) is tried.
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM")
                            || CommandLine::givesQtOption(arguments, QLatin1StringView("platform"))
                            || CommandLine::givesQtOption(arguments, QLatin1StringView("display"));
    if (!hasDisplay) {
        std::fputs("orvanta: no display found (DISPLAY and WAYLAND_DISPLAY are not set); it needs a desktop to run\n",
                   stderr);
        return CommandLine::kNoDisplayStatus;
    }
    std::optional<QApplication> application;
    openDisplay(application, argc, argv);
    nameApplication();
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
