#include "sound/SoundModule.h"

#include "platform/FeatureModule.h"
#include "sound/SoundDriver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>

// Defined only where the module's code is linked in (the tests); elsewhere the module is loaded.
extern "C" const SoundModuleApi* orvanta_sound_module() __attribute__((weak));

namespace {
struct Loaded {
    const SoundModuleApi* api = nullptr;
    QString error;
};

Loaded load()
{
    Loaded result;
    result.api = FeatureModule::api(SoundModule::kFileName, "orvanta_sound_module", &orvanta_sound_module, &result.error);
    return result;
}

std::mutex g_mutex;
std::atomic<SoundDriver*> g_driverInUse{nullptr};
std::shared_future<Loaded> g_load;

// Starts the load: on a thread of its own, or here and now.
void start(std::launch how)
{
    const std::lock_guard lock(g_mutex);
    if (!g_load.valid())
        g_load = std::async(how, load).share();
}

const Loaded& loaded()
{
    start(std::launch::deferred);
    std::shared_future<Loaded> load;
    {
        const std::lock_guard lock(g_mutex);
        load = g_load;
    }
    return load.get();
}

// Plays nothing: what the program has when the sound module cannot be loaded.
class SilentDriver final : public SoundDriver {
public:
    Mixer& mixer() override { return m_mixer; }
    void wake() override { m_mixer.applyCommands(); }
    std::optional<std::int64_t> frameHeardAt(std::chrono::steady_clock::time_point) const override { return {}; }
    bool playing() const override { return false; }
    bool outputMissing() const override { return true; }

private:
    Mixer m_mixer;
};

// Hears nothing, and says why.
class MissingInput final : public AudioSource {
public:
    explicit MissingInput(QString why) : m_why(std::move(why)) {}
    void start(Listener* listener) override { listener->inputState(State::NoServer, m_why); }
    void stop() override {}

private:
    QString m_why;
};

QString unavailable(const QString& why) { return QStringLiteral("the sound module could not be loaded: %1").arg(why); }
} // namespace

namespace {
// Starts the load once a window has painted: the window system has shown it by then, so the load does
// not hold it up.
class LoadAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_started) {
            m_started = true;
            QTimer::singleShot(0, this, [this] {
                start(std::launch::async);
                makeDriverWhenLoaded();
            });
        }
        return false;
    }

private:
    // The driver is made here, on the interface thread, as soon as the module is in, so that it connects
    // to the sound server (or says there is none) before the first Start asks for it.
    void makeDriverWhenLoaded()
    {
        auto* poll = new QTimer(this);
        poll->setInterval(2);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            std::shared_future<Loaded> load;
            {
                const std::lock_guard lock(g_mutex);
                load = g_load;
            }
            if (load.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            poll->stop();
            SoundModule::driver();
            deleteLater();
        });
        poll->start();
    }

    bool m_started = false;
};
} // namespace

void SoundModule::loadSoon()
{
    static bool requested = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || requested)
        return;
    requested = true;
    // The folders are found here, on the interface thread; the thread only opens the files.
    FeatureModule::folders();
    application->installEventFilter(new LoadAfterFirstPaint(application));
}

SoundDriver& SoundModule::driver()
{
    static SoundDriver* const driver = [] () -> SoundDriver* {
        const Loaded& module = loaded();
        if (module.api)
            return &module.api->driver();
        std::fprintf(stderr, "orvanta: %s; running without sound\n", qPrintable(unavailable(module.error)));
        static SilentDriver silent;
        return &silent;
    }();
    g_driverInUse.store(driver, std::memory_order_release);
    return *driver;
}

SoundDriver* SoundModule::driverInUse() { return g_driverInUse.load(std::memory_order_acquire); }

std::unique_ptr<AudioSource> SoundModule::newInput()
{
    const Loaded& module = loaded();
    if (module.api)
        return std::unique_ptr<AudioSource>(module.api->newInput());
    return std::make_unique<MissingInput>(unavailable(module.error));
}

std::optional<std::vector<float>> SoundModule::readClickFile(const QString& path, QString* error)
{
    const Loaded& module = loaded();
    if (!module.api) {
        if (error)
            *error = unavailable(module.error);
        return std::nullopt;
    }
    std::vector<float> samples;
    if (!module.api->readClickFile(path, &samples, error))
        return std::nullopt;
    return samples;
}

bool SoundModule::writeClickTrack(const QString& path, const std::vector<float>& samples, QString* error)
{
    const Loaded& module = loaded();
    if (!module.api) {
        if (error)
            *error = unavailable(module.error);
        return false;
    }
    return module.api->writeClickTrack(path, samples, error);
}
