/*
 * Turns SIGTERM and SIGINT into a byte written on a socket pair, since write is async-signal-safe;
 * a QSocketNotifier on the read end then runs `quit` on the owner's event loop. Once that has run,
 * g_quitting is set and a further signal restores the default action and re-raises.
 */
#include "app/QuitSignals.h"

#include "app/App.h"

#include <QSocketNotifier>

#include <csignal>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Index 1 is written by the handler, index 0 is read by the notifier.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_quitting = 0;

void onSignal(int signal)
{
    if (g_quitting) {
        // A second signal while the orderly quit hangs (a message box waiting for OK, say) ends the
        // program the ordinary way.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

void installQuitSignals() { installQuitSignals(&App::instance(), [] { App::instance().quitProgram(); }); }

void installQuitSignals(QObject* owner, std::function<void()> quit)
{
    // On failure no handler is installed, so both signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_pipe[0], &byte, 1);
        // Further bytes from repeated signals no longer call `quit` a second time.
        notifier->setEnabled(false);
        g_quitting = 1;
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
