#include "logic/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::int64_t Mixer::framesToBeat(std::int64_t k, int bpm)
{
    constexpr std::int64_t kFramesPerMinute = std::int64_t(kRate) * 60;
    return (2 * k * kFramesPerMinute + bpm) / (2 * std::int64_t(bpm));
}

std::int64_t Mixer::Note::end() const
{
    if (loop)
        return std::numeric_limits<std::int64_t>::max();
    return start + std::int64_t(std::ceil(double(samples.size()) / step));
}

Mixer::Mixer()
{
    for (Merged& set : m_mergedSets)
        m_freeSets.push(&set);
}

Mixer::~Mixer()
{
    while (auto command = m_commands.pop())
        delete command->note;
    if (Merged* merged = m_waiting.load())
        delete merged->note;
    collectGarbage();
    delete m_note;
}

// ---- The user-interface thread ----------------------------------------------------------------------

void Mixer::setClick(std::vector<float> samples)
{
    m_samples.push_back(std::make_unique<std::vector<float>>(std::move(samples)));
    m_click.store(m_samples.back().get(), std::memory_order_release);
}

void Mixer::setAccent(std::vector<float> samples)
{
    m_samples.push_back(std::make_unique<std::vector<float>>(std::move(samples)));
    m_accent.store(m_samples.back().get(), std::memory_order_release);
}

void Mixer::setBeatSounds(std::vector<float> normal, std::vector<float> accent)
{
    setClick(std::move(normal));
    setAccent(std::move(accent));
}

void Mixer::setSubdivisionSounds(std::vector<float>, std::vector<float>) {}

void Mixer::setVolume(float gain) { m_volume.store(std::clamp(gain, 0.0f, 1.0f), std::memory_order_relaxed); }

void Mixer::setRhythm(const Rhythm& rhythm) { setBeatsPerBar(rhythm.beats); }

void Mixer::startTrain(int bpm, const Rhythm& rhythm, bool silent) { startTrain(bpm, rhythm.beats, silent); }

void Mixer::pushCommand(const Command& command)
{
    collectGarbage();
    if (!m_merging && m_commands.push(command)) {
        ++m_queued;
        return;
    }
    // The queue is full (the driver has not come for its commands in a long while), or commands wait
    // merged already: this one joins them, so that none overtakes another.
    Merged* merged = m_waiting.exchange(nullptr, std::memory_order_acq_rel);
    if (!merged && m_merging) {
        // The driver took the waiting set, after the commands queued before it: the queue again.
        m_merging = false;
        if (m_commands.push(command)) {
            ++m_queued;
            return;
        }
    }
    if (!merged) {
        const std::optional<Merged*> free = m_freeSets.pop();
        if (!free) {
            // Every set is with the driver's thread, which gives each back as soon as it has applied it.
            m_droppedCommands.fetch_add(1, std::memory_order_relaxed);
            delete command.note;
            return;
        }
        merged = *free;
        *merged = Merged{};
        merged->after = m_queued;
        m_merging = true;
    }
    merge(*merged, command);
    m_waiting.store(merged, std::memory_order_release);
}

void Mixer::merge(Merged& into, const Command& command)
{
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        delete into.note; // cut before it was heard
        into.hasNote = true;
        into.note = command.note;
        break;
    case Command::Stop:
        into.stop = true;
        into.start = false;
        into.retempoBpm = 0;
        break;
    case Command::Start:
        into.start = true;
        into.startBpm = command.value;
        into.startSilent = command.flag;
        into.retempoBpm = 0;
        into.silent = -1;
        break;
    case Command::Retempo:
        // A new tempo for a train that starts in the same set is its tempo; a stopped train has none.
        if (into.start)
            into.startBpm = command.value;
        else if (!into.stop)
            into.retempoBpm = command.value;
        break;
    case Command::BeatsPerBar: into.beatsPerBar = command.value; break;
    case Command::Silent:
        if (into.start)
            into.startSilent = command.flag;
        else
            into.silent = command.flag ? 1 : 0;
        break;
    }
}

void Mixer::playNote(std::vector<float> samples, double sampleRate, bool loop)
{
    const double step = sampleRate > 0 ? sampleRate / kRate : 1.0;
    const bool loops = loop && !samples.empty();
    pushCommand({Command::PlayNote, new Note{std::move(samples), step, 0, loops}});
}

void Mixer::quiet() { pushCommand({Command::Quiet}); }

void Mixer::startTrain(int bpm, int beatsPerBar, bool silent)
{
    pushCommand({Command::BeatsPerBar, nullptr, beatsPerBar});
    pushCommand({Command::Start, nullptr, bpm, silent});
}

void Mixer::retempo(int bpm) { pushCommand({Command::Retempo, nullptr, bpm}); }

void Mixer::setBeatsPerBar(int beatsPerBar) { pushCommand({Command::BeatsPerBar, nullptr, beatsPerBar}); }

void Mixer::setSilent(bool silent) { pushCommand({Command::Silent, nullptr, 0, silent}); }

void Mixer::stopTrain() { pushCommand({Command::Stop}); }

void Mixer::collectGarbage()
{
    while (auto note = m_spent.pop())
        delete *note;
}

// ---- The driver's thread ----------------------------------------------------------------------------

void Mixer::applyCommands()
{
    bool any = false;
    auto takeOne = [&] {
        const std::optional<Command> command = m_commands.pop();
        if (!command)
            return false;
        apply(*command);
        ++m_taken;
        any = true;
        return true;
    };
    for (;;) {
        while (takeOne()) {
        }
        Merged* merged = m_waiting.exchange(nullptr, std::memory_order_acq_rel);
        if (!merged)
            break;
        // Every command queued before the set is seen by now; the set comes after them.
        while (m_taken < merged->after && takeOne()) {
        }
        applyMerged(*merged);
        m_freeSets.push(merged);
        any = true;
    }
    if (any)
        m_settled = m_position;
}

void Mixer::applyMerged(Merged& merged)
{
    if (merged.hasNote)
        apply({Command::PlayNote, merged.note});
    merged.note = nullptr;
    if (merged.stop)
        apply({Command::Stop});
    if (merged.beatsPerBar > 0)
        apply({Command::BeatsPerBar, nullptr, merged.beatsPerBar});
    if (merged.start)
        apply({Command::Start, nullptr, merged.startBpm, merged.startSilent});
    if (merged.retempoBpm > 0)
        apply({Command::Retempo, nullptr, merged.retempoBpm});
    if (merged.silent >= 0)
        apply({Command::Silent, nullptr, 0, merged.silent != 0});
}

void Mixer::apply(const Command& command)
{
    const std::int64_t now = m_position;
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        if (m_note && !m_spent.push(m_note))
            delete m_note;
        m_note = command.note;
        if (m_note)
            m_note->start = now;
        break;
    case Command::Start:
        keepTail();
        m_train.running = true;
        m_train.silent = command.flag;
        m_train.anchor = now;
        m_train.bpm = std::max(command.value, 1);
        m_train.firstCount = 0;
        break;
    case Command::Retempo: {
        if (!m_train.running)
            break;
        const std::int64_t k = lastBeatAtOrBefore(now);
        const std::int64_t last = beatFrame(k);
        const std::int64_t count = m_train.firstCount + k;
        const int bpm = std::max(command.value, 1);
        if (last + framesToBeat(1, bpm) >= now) {
            m_train.anchor = last;
            m_train.firstCount = count;
        } else {
            // The new period has passed since the last beat already: the next beat sounds at once.
            keepTail();
            m_train.anchor = now;
            m_train.firstCount = count + 1;
        }
        m_train.bpm = bpm;
        break;
    }
    case Command::BeatsPerBar: {
        const int beats = std::clamp(command.value, 1, kMaxBeatsPerBar);
        if (m_train.running) {
            // The next beat keeps its place in the bar when the new bar still holds it; otherwise it
            // starts a bar.
            std::int64_t next = lastBeatAtOrBefore(now);
            if (beatFrame(next) < now)
                ++next;
            const std::int64_t count = m_train.firstCount + next;
            const std::int64_t place = count % m_train.beatsPerBar;
            const std::int64_t wanted = place < beats ? place : 0;
            m_train.firstCount += ((wanted - count % beats) % beats + beats) % beats;
        }
        m_train.beatsPerBar = beats;
        break;
    }
    case Command::Silent:
        if (command.flag)
            keepTail();
        m_train.silent = command.flag;
        break;
    case Command::Stop:
        keepTail();
        m_train.running = false;
        break;
    }
}

void Mixer::keepTail()
{
    if (!m_train.running || m_train.silent)
        return;
    // A beat on the very frame of the change is the change's to sound, or not.
    const std::int64_t k = lastBeatAtOrBefore(m_position - 1);
    if (beatFrame(k) < m_position)
        m_tail = std::make_pair(beatFrame(k), accentOn(k));
    else
        m_tail.reset();
}

std::int64_t Mixer::lastBeatAtOrBefore(std::int64_t frame) const
{
    if (frame <= m_train.anchor)
        return 0;
    std::int64_t k = (frame - m_train.anchor) * m_train.bpm / (std::int64_t(kRate) * 60);
    while (beatFrame(k + 1) <= frame)
        ++k;
    while (k > 0 && beatFrame(k) > frame)
        --k;
    return k;
}

bool Mixer::accentOn(std::int64_t k) const
{
    return m_train.beatsPerBar > 1 && (m_train.firstCount + k) % m_train.beatsPerBar == 0;
}

void Mixer::rewindTo(std::int64_t frame)
{
    frame = std::clamp(frame, m_settled, m_position);
    if (frame == m_position)
        return;
    forgetFrom(frame);
    m_position = frame;
}

void Mixer::forgetFrom(std::int64_t frame)
{
    if (m_forgetWaiting)
        m_forgetWaiting = std::min(*m_forgetWaiting, frame);
    else if (!m_beats.push({BeatEvent::Forget, frame, false}))
        m_forgetWaiting = frame;
}

bool Mixer::sayForget()
{
    if (m_forgetWaiting && m_beats.push({BeatEvent::Forget, *m_forgetWaiting, false}))
        m_forgetWaiting.reset();
    return !m_forgetWaiting;
}

void Mixer::publishBeat(const BeatEvent& beat)
{
    // No beat goes before the note that voids the beats it replaces.
    if (!sayForget() || !m_beats.push(beat))
        m_droppedBeats.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::skipTo(std::int64_t frame)
{
    if (frame > m_position)
        m_position = frame;
}

const std::vector<float>* Mixer::clickSound(bool accent) const
{
    const std::vector<float>* accented = accent ? m_accent.load(std::memory_order_acquire) : nullptr;
    return accented ? accented : m_click.load(std::memory_order_acquire);
}

void Mixer::addClick(float* out, std::int64_t from, int frames, std::int64_t start, bool accent) const
{
    const std::vector<float>* sound = clickSound(accent);
    if (!sound)
        return;
    const std::int64_t begin = std::max(start, from);
    const std::int64_t end = std::min(start + std::int64_t(sound->size()), from + frames);
    for (std::int64_t f = begin; f < end; ++f)
        out[f - from] += (*sound)[std::size_t(f - start)];
}

void Mixer::render(float* out, int frames)
{
    std::fill(out, out + frames, 0.0f);
    sayForget();
    const std::int64_t from = m_position;
    const std::int64_t to = from + frames;

    if (m_note && m_note->end() > from && m_note->start < to) {
        const std::vector<float>& s = m_note->samples;
        for (std::int64_t f = std::max(from, m_note->start); f < to; ++f) {
            auto i = std::size_t(double(f - m_note->start) * m_note->step);
            if (m_note->loop)
                i %= s.size();
            else if (i >= s.size())
                break;
            out[f - from] += s[i];
        }
    }

    if (m_tail)
        addClick(out, from, frames, m_tail->first, m_tail->second);

    if (m_train.running) {
        const std::vector<float>* click = m_click.load(std::memory_order_acquire);
        const std::vector<float>* accent = m_accent.load(std::memory_order_acquire);
        const std::int64_t longest =
            std::max<std::int64_t>(click ? std::int64_t(click->size()) : 0, accent ? std::int64_t(accent->size()) : 0);
        for (std::int64_t k = lastBeatAtOrBefore(from - longest); beatFrame(k) < to; ++k) {
            const std::int64_t start = beatFrame(k);
            const bool first = accentOn(k) || m_train.beatsPerBar == 1;
            if (start >= from) {
                const std::int64_t count = m_train.firstCount + k;
                publishBeat({BeatEvent::Beat, start, first, count / m_train.beatsPerBar,
                             int(count % m_train.beatsPerBar), accentOn(k) ? BeatLevel::Accent : BeatLevel::Normal});
            }
            if (!m_train.silent)
                addClick(out, from, frames, start, accentOn(k));
        }
    }

    const float volume = m_volume.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i] * volume, -1.0f, 1.0f);
    m_position = to;
}

bool Mixer::soundingAfter(std::int64_t frame) const
{
    if (m_train.running || (m_note && m_note->end() > frame))
        return true;
    if (!m_tail)
        return false;
    const std::vector<float>* sound = clickSound(m_tail->second);
    return sound && m_tail->first + std::int64_t(sound->size()) > frame;
}

bool Mixer::onlySilenceFrom(std::int64_t frame) const { return frame >= m_settled && !soundingAfter(frame); }
