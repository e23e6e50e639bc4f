#include "sound/MetronomeSounds.h"

#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/Mixer.h"
#include "platform/Platform.h"
#include "sound/SoundDriver.h"
#include "sound/SoundModule.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace {
MetronomeSounds::FileReader& fileReader()
{
    static MetronomeSounds::FileReader reader;
    return reader;
}
} // namespace

void MetronomeSounds::setFileReader(FileReader reader) { fileReader() = std::move(reader); }

MetronomeSounds::MetronomeSounds(RhythmChoice& choice, QObject* parent) : QObject(parent), m_choice(choice)
{
    connect(&m_choice, &RhythmChoice::soundsChanged, this, &MetronomeSounds::update);
    connect(&m_choice, &RhythmChoice::volumeChanged, this, &MetronomeSounds::update);
    connect(&m_choice, &RhythmChoice::rhythmChanged, this, &MetronomeSounds::update);
}

std::optional<MetronomeSounds::Pair> MetronomeSounds::read(const QString& sound, QString* error)
{
    if (ClickSounds::isBuiltIn(sound)) {
        const ClickSounds::Pair pair = ClickSounds::sound(sound);
        if (!pair.normal || !pair.accent || pair.normal->empty() || pair.accent->empty()) {
            if (error)
                *error = QStringLiteral("the click sound '%1' cannot be decoded").arg(sound);
            return std::nullopt;
        }
        return Pair{*pair.normal, *pair.accent};
    }
    QString why;
    std::optional<std::vector<float>> samples =
        fileReader() ? fileReader()(sound, &why) : SoundModule::readClickFile(sound, &why);
    if (samples && std::none_of(samples->begin(), samples->end(), [](float s) { return s != 0.0f; })) {
        samples.reset();
        why = QStringLiteral("it is silent");
    }
    if (!samples) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("it cannot be read") : why;
        return std::nullopt;
    }
    return Pair{*samples, *samples};
}

std::optional<MetronomeSounds::Pair> MetronomeSounds::load(const QString& sound, QString* error)
{
    if (const auto found = m_files.find(sound); found != m_files.end())
        return found->second;
    std::optional<Pair> pair = read(sound, error);
    if (pair && !ClickSounds::isBuiltIn(sound))
        m_files[sound] = *pair;
    return pair;
}

void MetronomeSounds::tellUnusable(QWidget* parent, const QString& path, const QString& why, const QString& outcome)
{
    Platform::message(parent, QStringLiteral("The sound file \"%1\" cannot be used: %2.\n\n%3")
                                  .arg(QDir::toNativeSeparators(path), why, outcome));
}

bool MetronomeSounds::choose(const QString& sound, QWidget* parent, bool beat)
{
    // A file chosen again is read again: the user may have changed it since.
    m_files.erase(sound);
    QString why;
    if (!load(sound, &why)) {
        tellUnusable(parent, sound, why, QStringLiteral("The sound in use stays."));
        return false;
    }
    if (beat)
        m_choice.setBeatSound(sound);
    else
        m_choice.setSubdivisionSound(sound);
    return true;
}

bool MetronomeSounds::chooseBeatSound(const QString& sound, QWidget* parent) { return choose(sound, parent, true); }

bool MetronomeSounds::chooseSubdivisionSound(const QString& sound, QWidget* parent)
{
    return choose(sound, parent, false);
}

void MetronomeSounds::prepare(Mixer& mixer)
{
    if (m_mixer != &mixer) {
        // A mixer not seen before has the program's own click and the full volume.
        m_mixer = &mixer;
        m_givenBeat = ClickSounds::kDefault;
        m_givenSubdivision.clear();
        m_givenVolume = RhythmChoice::kDefaultVolume;
        // The spoken counts never change: a mixer has them once, for any count-in to come.
        mixer.setCountSounds(ClickSounds::counts());
    }
    // A chosen file that cannot be read now (moved, on a drive not mounted) gives way to the default
    // sound for now; the choice is kept, so the file plays again once it can be read. The message comes
    // after the Start, which does not wait for it, once for each file that fails.
    const auto give = [this](QString& given, bool beat, const std::function<void(Pair&)>& set) {
        QString sound = beat ? m_choice.beatSound() : m_choice.subdivisionSound();
        QString why;
        std::optional<Pair> pair = load(sound, &why);
        if (!pair) {
            if (!m_toldUnusable.contains(sound)) {
                m_toldUnusable.insert(sound);
                QTimer::singleShot(0, this, [this, sound, why] {
                    tellUnusable(nullptr, sound, why, QStringLiteral("The metronome plays its own woodblock instead."));
                });
            }
            sound = ClickSounds::kDefault;
            pair = load(sound, nullptr);
        } else {
            m_toldUnusable.remove(sound);
        }
        if (sound == given)
            return;
        given = sound;
        if (pair && !pair->normal.empty())
            set(*pair);
    };
    if (m_choice.beatSound() != m_givenBeat)
        give(m_givenBeat, true, [&mixer](Pair& p) { mixer.setBeatSounds(std::move(p.normal), std::move(p.accent)); });
    // The subdivisions' sound is given when they first sound, or when it changes after that.
    if (m_choice.subdivisionSound() != m_givenSubdivision
        && (m_choice.rhythm().subdivisions > 1 || !m_givenSubdivision.isEmpty()))
        give(m_givenSubdivision, false,
             [&mixer](Pair& p) { mixer.setSubdivisionSounds(std::move(p.normal), std::move(p.accent)); });
    if (m_choice.volume() != m_givenVolume) {
        m_givenVolume = m_choice.volume();
        mixer.setVolume(float(m_givenVolume) / 100.0f);
    }
}

void MetronomeSounds::update()
{
    // Before anything has sounded there is no mixer to tell; the Start gives it all.
    if (SoundDriver* driver = SoundDriver::inUse()) {
        prepare(driver->mixer());
        driver->wake();
    }
}

std::optional<ClickTrack::Sounds> MetronomeSounds::trackSounds(QString* error)
{
    QString why;
    const std::optional<Pair> beat = load(m_choice.beatSound(), &why);
    if (!beat) {
        if (error)
            *error = QStringLiteral("The sound file \"%1\" cannot be used: %2.").arg(QDir::toNativeSeparators(m_choice.beatSound()), why);
        return std::nullopt;
    }
    const std::optional<Pair> subdivision = load(m_choice.subdivisionSound(), &why);
    if (!subdivision) {
        if (error)
            *error = QStringLiteral("The sound file \"%1\" cannot be used: %2.")
                         .arg(QDir::toNativeSeparators(m_choice.subdivisionSound()), why);
        return std::nullopt;
    }
    return ClickTrack::Sounds{beat->normal, beat->accent, subdivision->normal, subdivision->accent};
}

std::vector<float> MetronomeSounds::previewSamples()
{
    std::optional<Pair> pair = load(m_choice.beatSound(), nullptr);
    if (!pair)
        pair = load(ClickSounds::kDefault, nullptr);
    // The accent, and the click 0.4 s after it (or after the accent's end, if it is longer).
    const std::size_t gap = std::max<std::size_t>(pair->accent.size(), std::size_t(Mixer::kRate * 2 / 5));
    std::vector<float> samples(gap + pair->normal.size(), 0.0f);
    const float gain = float(m_choice.volume()) / 100.0f;
    for (std::size_t i = 0; i < pair->accent.size(); ++i)
        samples[i] = pair->accent[i] * gain;
    for (std::size_t i = 0; i < pair->normal.size(); ++i)
        samples[gap + i] = pair->normal[i] * gain;
    return samples;
}

void MetronomeSounds::preview()
{
    std::vector<float> samples = previewSamples();
    SoundDriver& driver = SoundDriver::current();
    driver.mixer().playNote(std::move(samples), Mixer::kRate);
    driver.wake();
}
