#include "sound/AudioInput.h"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {
// Closing inputs runs off the caller's thread, one closing after another, on one thread that lives only
// while there is something to close. A closing asked for while it runs is queued for it; one asked for
// after it has ended starts a new thread, which first joins the old one, so an ended thread never keeps
// its stack. The program waits for the last one as it ends, so no closing is cut off half-way.
class Closings {
public:
    void add(std::function<void()> closing)
    {
        std::unique_lock lock(m_mutex);
        m_queue.push_back(std::move(closing));
        if (m_running)
            return;
        std::thread ended = std::move(m_thread);
        m_running = true;
        m_thread = std::thread([this] { run(); });
        lock.unlock();
        if (ended.joinable())
            ended.join(); // it has left run(): this returns at once
    }

    void waitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_running; });
        std::thread ended = std::move(m_thread);
        lock.unlock();
        if (ended.joinable())
            ended.join();
    }

    int threads()
    {
        const std::lock_guard lock(m_mutex);
        return m_thread.joinable() ? 1 : 0;
    }

    ~Closings() { waitForAll(); }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "orvanta-close");
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            {
                std::function<void()> closing = std::move(m_queue.front());
                m_queue.pop_front();
                lock.unlock();
                closing();
            } // what it held goes here, still off the lock
            lock.lock();
        }
        m_running = false;
        m_idle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    std::thread m_thread;
    bool m_running = false;
};
Closings& closings()
{
    static Closings instance;
    return instance;
}

// Why the server refused, in its words. libpulse keeps no error code when the server itself ends a stream
// (its code is then 0, whose text is "OK"): `otherwise` says what happened instead.
QString failureReason(pa_context* context, const char* otherwise)
{
    const int error = context ? pa_context_errno(context) : PA_OK;
    return QString::fromUtf8(error == PA_OK ? otherwise : pa_strerror(error));
}
} // namespace

// Everything here but start() and stop() runs on the loop's thread, with the loop's lock held.
struct AudioInput::Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* retry = nullptr;
    AudioSource::Listener* listener = nullptr; // cleared by stop(), under the lock
    bool closing = false;
    State state = State::Starting;

    pa_mainloop_api* api() { return pa_threaded_mainloop_get_api(loop); }

    void report(State s, const QString& detail)
    {
        state = s;
        if (listener)
            listener->inputState(s, detail);
    }

    void connectContext()
    {
        if (closing)
            return;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Orvanta");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "orvanta");
        context = pa_context_new_with_proplist(api(), "Orvanta tuner", props);
        pa_proplist_free(props);
        pa_context_set_state_callback(context, &Pulse::contextState, this);
        pa_context_set_subscribe_callback(context, &Pulse::subscribed, this);
        // NOFAIL: without a server, wait for one instead of failing; never start one of our own.
        const auto flags = pa_context_flags_t(PA_CONTEXT_NOFAIL | PA_CONTEXT_NOAUTOSPAWN);
        if (pa_context_connect(context, nullptr, flags, nullptr) < 0) {
            // Refused outright: no server is there to answer (no socket, or it was refused), unless
            // it is there and said no.
            if (pa_context_errno(context) == PA_ERR_ACCESS) {
                retryLater(failureReason(context, "the sound server could not be reached"));
            } else {
                if (state != State::NoServer)
                    report(State::NoServer, {});
                retryLater({});
            }
            return;
        }
        // A server that has not answered within a second is not there (yet): say so, keep waiting.
        if (!patience) {
            patience = api()->time_new(api(), nullptr, &Pulse::patienceTimer, this);
            timeval when;
            pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kPatienceMilliseconds) * 1000);
            api()->time_restart(patience, &when);
        }
    }

    static constexpr int kPatienceMilliseconds = 1000;
    pa_time_event* patience = nullptr;

    static void patienceTimer(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        api->time_free(event);
        self->patience = nullptr;
        if (!self->context || pa_context_get_state(self->context) != PA_CONTEXT_READY)
            self->report(State::NoServer, {});
    }

    void dropStream()
    {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void dropContext()
    {
        dropStream();
        if (!context)
            return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // Starts over after a pause: a new context (the server may have gone), then a new stream.
    void retryLater(const QString& reason)
    {
        if (closing || retry)
            return;
        if (!reason.isEmpty() && state != State::NoServer && state != State::NoDevice)
            report(State::Refused, reason);
        retry = api()->time_new(api(), nullptr, &Pulse::retryTimer, this);
        timeval when;
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kRetryMilliseconds) * 1000);
        api()->time_restart(retry, &when);
    }

    static void retryTimer(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        api->time_free(event);
        self->retry = nullptr;
        if (self->context && pa_context_get_state(self->context) == PA_CONTEXT_READY)
            self->askDefaultSource();
        else {
            self->dropContext();
            self->connectContext();
        }
    }

    static void contextState(pa_context* context, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            pa_operation_unref(pa_context_subscribe(
                context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                nullptr));
            self->askDefaultSource();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->dropContext();
            self->report(State::NoServer, {});
            self->retryLater({});
            break;
        default:
            break;
        }
    }

    // A source came or went, or the default changed: open the stream if none runs.
    static void subscribed(pa_context*, pa_subscription_event_type_t, uint32_t, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        if (!self->stream && !self->retry)
            self->askDefaultSource();
    }

    void askDefaultSource()
    {
        if (closing || stream || !context)
            return;
        pa_operation* op = pa_context_get_server_info(context, &Pulse::serverInfo, this);
        if (op)
            pa_operation_unref(op);
    }

    static void serverInfo(pa_context* context, const pa_server_info* info, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        if (self->closing || self->stream)
            return;
        if (!info || !info->default_source_name || !*info->default_source_name) {
            self->report(State::NoDevice, {});
            return; // the subscription calls again when a source appears
        }
        pa_operation* op = pa_context_get_source_info_by_name(context, info->default_source_name, &Pulse::sourceInfo, self);
        if (op)
            pa_operation_unref(op);
    }

    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        if (eol < 0) { // the default names a source that is not there
            self->report(State::NoDevice, {});
            return;
        }
        if (eol > 0 || !info || self->stream || self->closing)
            return;
        self->openStream(info->name, QString::fromUtf8(info->description ? info->description : info->name));
    }

    void openStream(const char* device, const QString& description)
    {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kSampleRate, 1};
        stream = pa_stream_new(context, "Tuner input", &format, nullptr);
        if (!stream) {
            retryLater(failureReason(context, "the input stream could not be made"));
            return;
        }
        deviceDescription = description;
        pa_stream_set_state_callback(stream, &Pulse::streamState, this);
        pa_stream_set_read_callback(stream, &Pulse::streamRead, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.fragsize = kFragmentFrames * sizeof(float);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, device, &attr, flags) < 0) {
            const QString reason = failureReason(context, "the input could not be connected");
            dropStream();
            retryLater(reason);
        }
    }

    static void streamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->report(State::Listening, self->deviceDescription);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: { // refused, or the device went away
            const QString reason = failureReason(self->context, "the sound server closed the input");
            self->dropStream();
            self->report(State::Refused, reason);
            self->retryLater({});
            break;
        }
        default:
            break;
        }
    }

    static void streamRead(pa_stream* stream, size_t, void* data)
    {
        auto* self = static_cast<Pulse*>(data);
        const void* bytes = nullptr;
        size_t size = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0)
                return;
            // A hole (no data for a stretch) is skipped; the detector hears the samples around it.
            if (bytes && self->listener)
                self->listener->inputSamples(static_cast<const float*>(bytes), size / sizeof(float));
            pa_stream_drop(stream);
        }
    }

    QString deviceDescription;
};

AudioInput::AudioInput() = default;

AudioInput::~AudioInput() { stop(); }

void AudioInput::start(Listener* listener)
{
    stop();
    auto pulse = std::make_shared<Pulse>();
    pulse->loop = pa_threaded_mainloop_new();
    if (!pulse->loop) {
        listener->inputState(State::NoServer, {});
        return;
    }
    pulse->listener = listener;
    pa_threaded_mainloop_set_name(pulse->loop, "orvanta-input");
    // The first step runs on the loop's thread, like every later one.
    pa_mainloop_api_once(
        pa_threaded_mainloop_get_api(pulse->loop),
        [](pa_mainloop_api*, void* data) { static_cast<Pulse*>(data)->connectContext(); }, pulse.get());
    pulse->listener->inputState(State::Starting, {});
    if (pa_threaded_mainloop_start(pulse->loop) < 0) {
        pa_threaded_mainloop_free(pulse->loop);
        listener->inputState(State::NoServer, {});
        return;
    }
    m_pulse = std::move(pulse);
}

void AudioInput::stop()
{
    std::shared_ptr<Pulse> pulse = std::move(m_pulse);
    if (!pulse)
        return;
    // After this no callback reaches the listener: callbacks run with the lock held.
    pa_threaded_mainloop_lock(pulse->loop);
    pulse->listener = nullptr;
    pulse->closing = true;
    pa_threaded_mainloop_unlock(pulse->loop);
    // Closing the stream and the connection, and ending the loop, happen off this thread.
    closings().add([pulse] {
        pa_threaded_mainloop_lock(pulse->loop);
        for (pa_time_event** timer : {&pulse->retry, &pulse->patience}) {
            if (*timer)
                pulse->api()->time_free(*timer);
            *timer = nullptr;
        }
        pulse->dropContext();
        pa_threaded_mainloop_unlock(pulse->loop);
        pa_threaded_mainloop_stop(pulse->loop);
        pa_threaded_mainloop_free(pulse->loop);
    });
}

void AudioInput::waitForClosings() { closings().waitForAll(); }

int AudioInput::closingThreads() { return closings().threads(); }
