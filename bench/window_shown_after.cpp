// Starts a program and reports how long it took until the X server mapped a window with the given
// title: it listens for the server's map notifications instead of polling, so the figure is exact.
//   window_shown_after <title> <program> [arguments...]
// Prints "<microseconds> <pid> <CPU microseconds used by then>" and leaves the program running (the caller reads its memory and ends
// it); exits 1 when the program ends or 20 seconds pass without the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// CPU time the process has used so far, all threads, in microseconds; it hardly changes when other
// programs load the machine, unlike the time on the clock.
long long cpuMicroseconds(pid_t pid)
{
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (FILE* file = std::fopen((tasks + '/' + entry->d_name + "/schedstat").c_str(), "r")) {
                long long nanoseconds = 0;
                if (std::fscanf(file, "%lld", &nanoseconds) == 1)
                    total += nanoseconds;
                std::fclose(file);
            }
        }
        closedir(dir);
    }
    return total / 1000;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <title> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(display));
        // The program's own output goes to stderr, so that whoever reads ours sees only the figure.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            char* name = nullptr;
            const bool match = XFetchName(display, event.xmap.window, &name) && name && std::strcmp(name, argv[1]) == 0;
            if (name)
                XFree(name);
            if (match) {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                const long long cpu = cpuMicroseconds(pid);
                std::printf("%lld %d %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()),
                            static_cast<int>(pid), cpu);
                std::fflush(stdout);
                return 0;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s: %s ended without showing \"%s\"\n", argv[0], argv[2], argv[1]);
            return 1;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
            std::fprintf(stderr, "%s: no window \"%s\" after 20 s\n", argv[0], argv[1]);
            return 1;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 10000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
}
