#include "sound/Realtime.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace {

// The few calls of the D-Bus library (libdbus-1, which the sound system's client library already
// loads) that ask RealtimeKit; looked up at run time, so the program neither links it nor needs its
// headers to build.
struct DBus {
    using Connection = void;
    using Message = void;
    Connection* (*busGetPrivate)(int type, void* error) = nullptr;
    void (*setExitOnDisconnect)(Connection*, unsigned exit) = nullptr;
    Message* (*newMethodCall)(const char* destination, const char* path, const char* iface, const char* method) = nullptr;
    unsigned (*appendArgs)(Message*, int firstType, ...) = nullptr;
    Message* (*sendWithReplyAndBlock)(Connection*, Message*, int timeoutMs, void* error) = nullptr;
    void (*messageUnref)(Message*) = nullptr;
    void (*connectionClose)(Connection*) = nullptr;
    void (*connectionUnref)(Connection*) = nullptr;

    static constexpr int kSystemBus = 1;
    static constexpr int kTypeInvalid = 0;
    static constexpr int kTypeUInt32 = 'u';
    static constexpr int kTypeUInt64 = 't';

    bool load()
    {
        void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(busGetPrivate, "dbus_bus_get_private") &&
               get(setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect") &&
               get(newMethodCall, "dbus_message_new_method_call") && get(appendArgs, "dbus_message_append_args") &&
               get(sendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block") &&
               get(messageUnref, "dbus_message_unref") && get(connectionClose, "dbus_connection_close") &&
               get(connectionUnref, "dbus_connection_unref");
    }
};

// Asks RealtimeKit to make thread `tid` of this process realtime at `priority`. Blocks for the answer
// (at most two seconds); runs on a thread of its own.
void askRealtimeKit(pid_t tid, int priority)
{
    DBus dbus;
    if (!dbus.load())
        return;
    DBus::Connection* bus = dbus.busGetPrivate(DBus::kSystemBus, nullptr);
    if (!bus)
        return;
    dbus.setExitOnDisconnect(bus, 0);
    if (DBus::Message* call = dbus.newMethodCall("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                                 "org.freedesktop.RealtimeKit1", "MakeThreadRealtime")) {
        const std::uint64_t thread = std::uint64_t(tid);
        const std::uint32_t wanted = std::uint32_t(priority);
        if (dbus.appendArgs(call, DBus::kTypeUInt64, &thread, DBus::kTypeUInt32, &wanted, DBus::kTypeInvalid))
            if (DBus::Message* reply = dbus.sendWithReplyAndBlock(bus, call, 2000, nullptr))
                dbus.messageUnref(reply);
        dbus.messageUnref(call);
    }
    dbus.connectionClose(bus);
    dbus.connectionUnref(bus);
}

} // namespace

Realtime::Outcome Realtime::promoteCallingThread()
{
    sched_param param{};
    param.sched_priority = kPriority;
    // Children started from this thread do not inherit it.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
        return Outcome::Direct;
    // RealtimeKit wants the process's realtime CPU time limited; a limit already set lower stays.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return Outcome::Refused;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > rlim_t(kRtTimeLimitUsec)) {
        limit.rlim_cur = limit.rlim_max = rlim_t(kRtTimeLimitUsec);
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return Outcome::Refused;
    }
    const auto tid = pid_t(syscall(SYS_gettid));
    std::thread(askRealtimeKit, tid, kPriority).detach();
    return Outcome::Asked;
}
